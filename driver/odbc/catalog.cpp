#include "driver/odbc/catalog.h"

#include <algorithm>

#include "common/ascii.h"
#include "driver/odbc/memory_result_set.h"
#include "driver/odbc/text.h"
#include "driver/odbc/value_conversion.h"

namespace herbal::odbc {
namespace {

using driver::ColumnInfo;
using driver::ColumnType;
using Value = std::optional<std::u16string>;

ColumnInfo Name(const char16_t* name) { return {name, ColumnType::kText, 128, true}; }
ColumnInfo NotNullName(const char16_t* name) { return {name, ColumnType::kText, 128, false}; }
ColumnInfo Small(const char16_t* name, bool nullable = true) {
  return {name, ColumnType::kInteger, 0, nullable};
}
ColumnInfo Long(const char16_t* name) { return {name, ColumnType::kLong, 0, true}; }

Value Number(long long n) { return Widen(std::to_string(n)); }
Value Text(const char* s) { return Widen(s); }

bool Match(std::u16string_view p, std::u16string_view s) {
  // Iterative wildcard match with backtracking on the last '%'.
  size_t pi = 0, si = 0, star = std::u16string_view::npos, mark = 0;
  while (si < s.size()) {
    if (pi < p.size() && p[pi] == u'\\' && pi + 1 < p.size()) {
      if (AsciiLower(p[pi + 1]) == AsciiLower(s[si])) {
        pi += 2;
        ++si;
        continue;
      }
    } else if (pi < p.size() && p[pi] == u'%') {
      star = pi++;
      mark = si;
      continue;
    } else if (pi < p.size() && (p[pi] == u'_' || AsciiLower(p[pi]) == AsciiLower(s[si]))) {
      ++pi;
      ++si;
      continue;
    }
    if (star == std::u16string_view::npos) return false;
    pi = star + 1;
    si = ++mark;
  }
  while (pi < p.size() && p[pi] == u'%') ++pi;
  return pi == p.size();
}

bool NameMatches(const CatalogArgument& pattern, std::u16string_view name, bool metadata_id) {
  if (!pattern) return true;
  if (metadata_id) return EqualsIgnoringAsciiCase(*pattern, name);
  return Match(*pattern, name);
}

// "'TABLE','VIEW'" → does it name `type`?
bool TypeListed(const CatalogArgument& types, std::u16string_view type) {
  if (!types || types->empty() || *types == u"%") return true;
  std::u16string_view rest = *types;
  while (!rest.empty()) {
    size_t comma = rest.find(u',');
    std::u16string_view item = rest.substr(0, comma);
    while (!item.empty() && (item.front() == u' ' || item.front() == u'\'')) item.remove_prefix(1);
    while (!item.empty() && (item.back() == u' ' || item.back() == u'\'')) item.remove_suffix(1);
    if (EqualsIgnoringAsciiCase(item, type)) return true;
    if (comma == std::u16string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return false;
}

std::vector<ColumnInfo> TablesColumns() {
  return {Name(u"TABLE_CAT"),
          Name(u"TABLE_SCHEM"),
          Name(u"TABLE_NAME"),
          Name(u"TABLE_TYPE"),
          {u"REMARKS", ColumnType::kText, 254, true}};
}

}  // namespace

bool MatchesPattern(std::u16string_view pattern, std::u16string_view name) {
  return Match(pattern, name);
}

herbal::Status TablesResult(driver::Database& db, const CatalogArgument& catalog,
                            const CatalogArgument& schema, const CatalogArgument& table,
                            const CatalogArgument& types, bool metadata_id,
                            std::unique_ptr<driver::ResultSet>* out) {
  auto result = std::make_unique<MemoryResultSet>(TablesColumns());
  auto empty = [](const CatalogArgument& a) { return a && a->empty(); };
  if (catalog && *catalog == u"%" && empty(schema) && empty(table)) {
    *out = std::move(result);  // no catalogs
    return herbal::Status::OK();
  }
  if (schema && *schema == u"%" && empty(catalog) && empty(table)) {
    *out = std::move(result);  // no schemas
    return herbal::Status::OK();
  }
  if (types && *types == u"%" && empty(catalog) && empty(schema) && empty(table)) {
    result->AddRow({std::nullopt, std::nullopt, std::nullopt, Text("SYSTEM TABLE"), std::nullopt});
    result->AddRow({std::nullopt, std::nullopt, std::nullopt, Text("TABLE"), std::nullopt});
    *out = std::move(result);
    return herbal::Status::OK();
  }
  std::vector<driver::TableInfo> tables;
  HERBAL_RETURN_IF_ERROR(db.ListTables(&tables));
  std::vector<std::pair<std::u16string, std::u16string>> rows;  // type, name
  for (const driver::TableInfo& info : tables) {
    std::u16string type = info.system ? u"SYSTEM TABLE" : u"TABLE";
    if (!NameMatches(table, info.name, metadata_id) || !TypeListed(types, type)) continue;
    rows.emplace_back(type, info.name);
  }
  // Ordered by TABLE_TYPE, then TABLE_NAME.
  std::stable_sort(rows.begin(), rows.end());
  for (const auto& [type, name] : rows) {
    result->AddRow({std::nullopt, std::nullopt, name, type, std::nullopt});
  }
  *out = std::move(result);
  return herbal::Status::OK();
}

herbal::Status ColumnsResult(driver::Database& db, const CatalogArgument& table,
                             const CatalogArgument& column, bool metadata_id,
                             SQLINTEGER odbc_version, Charset api,
                             std::unique_ptr<driver::ResultSet>* out) {
  auto result = std::make_unique<MemoryResultSet>(
      std::vector<ColumnInfo>{Name(u"TABLE_CAT"),
                              Name(u"TABLE_SCHEM"),
                              NotNullName(u"TABLE_NAME"),
                              NotNullName(u"COLUMN_NAME"),
                              Small(u"DATA_TYPE", false),
                              NotNullName(u"TYPE_NAME"),
                              Long(u"COLUMN_SIZE"),
                              Long(u"BUFFER_LENGTH"),
                              Small(u"DECIMAL_DIGITS"),
                              Small(u"NUM_PREC_RADIX"),
                              Small(u"NULLABLE", false),
                              {u"REMARKS", ColumnType::kText, 254, true},
                              {u"COLUMN_DEF", ColumnType::kText, 254, true},
                              Small(u"SQL_DATA_TYPE", false),
                              Small(u"SQL_DATETIME_SUB"),
                              Long(u"CHAR_OCTET_LENGTH"),
                              {u"ORDINAL_POSITION", ColumnType::kLong, 0, false},
                              {u"IS_NULLABLE", ColumnType::kText, 254, true}});
  std::vector<driver::TableInfo> tables;
  HERBAL_RETURN_IF_ERROR(db.ListTables(&tables));
  std::sort(tables.begin(), tables.end(),
            [](const auto& a, const auto& b) { return a.name < b.name; });
  for (const driver::TableInfo& info : tables) {
    if (!NameMatches(table, info.name, metadata_id)) continue;
    std::vector<ColumnInfo> columns;
    HERBAL_RETURN_IF_ERROR(db.ListColumns(info.name, &columns));
    long long ordinal = 0;
    for (const ColumnInfo& c : columns) {
      ++ordinal;
      if (!NameMatches(column, c.name, metadata_id)) continue;
      SqlTypeInfo t = DescribeType(c, odbc_version, api);
      const bool is_datetime = c.type == ColumnType::kDateTime;
      const bool is_char = c.type == ColumnType::kText || c.type == ColumnType::kMemo;
      const bool has_digits =
          c.type == ColumnType::kCurrency || c.type == ColumnType::kNumeric || is_datetime;
      result->AddRow({std::nullopt, std::nullopt, info.name, c.name, Number(t.sql_type),
                      Text(t.type_name), Number(static_cast<long long>(t.column_size)),
                      Number(t.octet_length), has_digits ? Number(t.decimal_digits) : std::nullopt,
                      t.num_prec_radix ? Number(t.num_prec_radix) : std::nullopt,
                      Number(c.nullable ? SQL_NULLABLE : SQL_NO_NULLS), std::nullopt, std::nullopt,
                      Number(is_datetime ? SQL_DATETIME : t.sql_type),
                      is_datetime ? Number(SQL_CODE_TIMESTAMP) : std::nullopt,
                      is_char || c.type == ColumnType::kBinary || c.type == ColumnType::kOle
                          ? Number(t.octet_length)
                          : std::nullopt,
                      Number(ordinal), Text(c.nullable ? "YES" : "NO")});
    }
  }
  *out = std::move(result);
  return herbal::Status::OK();
}

std::unique_ptr<driver::ResultSet> TypeInfoResult(SQLSMALLINT data_type, SQLINTEGER odbc_version) {
  auto result = std::make_unique<MemoryResultSet>(std::vector<ColumnInfo>{
      NotNullName(u"TYPE_NAME"), Small(u"DATA_TYPE", false), Long(u"COLUMN_SIZE"),
      Name(u"LITERAL_PREFIX"), Name(u"LITERAL_SUFFIX"), Name(u"CREATE_PARAMS"),
      Small(u"NULLABLE", false), Small(u"CASE_SENSITIVE", false), Small(u"SEARCHABLE", false),
      Small(u"UNSIGNED_ATTRIBUTE"), Small(u"FIXED_PREC_SCALE", false), Small(u"AUTO_UNIQUE_VALUE"),
      Name(u"LOCAL_TYPE_NAME"), Small(u"MINIMUM_SCALE"), Small(u"MAXIMUM_SCALE"),
      Small(u"SQL_DATA_TYPE", false), Small(u"SQL_DATETIME_SUB"), Long(u"NUM_PREC_RADIX"),
      Small(u"INTERVAL_PRECISION")});
  std::vector<ColumnInfo> types = {
      {u"", ColumnType::kGuid},        {u"", ColumnType::kMemo},     {u"", ColumnType::kText, 255},
      {u"", ColumnType::kBoolean},     {u"", ColumnType::kByte},     {u"", ColumnType::kOle},
      {u"", ColumnType::kBinary, 255}, {u"", ColumnType::kCurrency}, {u"", ColumnType::kNumeric},
      {u"", ColumnType::kLong},        {u"", ColumnType::kInteger},  {u"", ColumnType::kSingle},
      {u"", ColumnType::kDouble},      {u"", ColumnType::kDateTime}};
  for (const ColumnInfo& c : types) {
    SqlTypeInfo t = DescribeType(c, odbc_version);
    bool wanted = data_type == SQL_ALL_TYPES || data_type == t.sql_type ||
                  (c.type == ColumnType::kDateTime &&
                   (data_type == SQL_TIMESTAMP || data_type == SQL_TYPE_TIMESTAMP));
    if (!wanted) continue;
    const bool is_datetime = c.type == ColumnType::kDateTime;
    const bool is_number = t.num_prec_radix != 0;
    Value prefix = *t.literal_prefix ? Text(t.literal_prefix) : std::nullopt;
    Value suffix = *t.literal_suffix ? Text(t.literal_suffix) : std::nullopt;
    Value create = c.type == ColumnType::kText || c.type == ColumnType::kBinary ? Text("max length")
                   : c.type == ColumnType::kNumeric ? Text("precision,scale")
                                                    : std::nullopt;
    Value scale = c.type == ColumnType::kCurrency  ? Number(4)
                  : c.type == ColumnType::kNumeric ? Number(0)
                  : is_datetime                    ? Number(0)
                                                   : std::nullopt;
    Value max_scale = c.type == ColumnType::kCurrency  ? Number(4)
                      : c.type == ColumnType::kNumeric ? Number(28)
                      : is_datetime                    ? Number(0)
                                                       : std::nullopt;
    result->AddRow(
        {Text(t.type_name), Number(t.sql_type), Number(static_cast<long long>(t.column_size)),
         prefix, suffix, create, Number(SQL_NULLABLE), Number(SQL_FALSE),
         Number(c.type == ColumnType::kMemo || c.type == ColumnType::kOle ? SQL_PRED_CHAR
                                                                          : SQL_SEARCHABLE),
         is_number ? Number(t.is_unsigned ? SQL_TRUE : SQL_FALSE) : std::nullopt,
         Number(c.type == ColumnType::kCurrency ? SQL_TRUE : SQL_FALSE),
         is_number ? Number(SQL_FALSE) : std::nullopt, Text(t.type_name), scale, max_scale,
         Number(is_datetime ? SQL_DATETIME : t.sql_type),
         is_datetime ? Number(SQL_CODE_TIMESTAMP) : std::nullopt,
         is_number ? Number(t.num_prec_radix) : std::nullopt, std::nullopt});
  }
  return result;
}

}  // namespace herbal::odbc
