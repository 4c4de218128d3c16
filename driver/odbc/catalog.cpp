#include "driver/odbc/catalog.h"

#include <algorithm>
#include <tuple>

#include "common/ascii.h"
#include "driver/core/table_data.h"
#include "driver/core/value_decoder.h"
#include "driver/odbc/memory_result_set.h"
#include "driver/odbc/text.h"
#include "driver/odbc/value_conversion.h"
#include "driver/sql/engine/engine.h"
#include "driver/sql/engine/saved_query_sql.h"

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

// The result columns of SQLColumns and SQLProcedureColumns: the ones that
// name the column (`naming`, up to DATA_TYPE), then the same description of
// its type from TYPE_NAME to CHAR_OCTET_LENGTH, its position and IS_NULLABLE.
std::vector<ColumnInfo> TypeDescribingColumns(std::vector<ColumnInfo> naming, ColumnInfo ordinal) {
  std::vector<ColumnInfo> columns = std::move(naming);
  columns.insert(columns.end(), {NotNullName(u"TYPE_NAME"),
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
                                 ordinal,
                                 {u"IS_NULLABLE", ColumnType::kText, 254, true}});
  return columns;
}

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

// An item of a table type list without its blanks and quotes.
std::u16string_view Unquoted(std::u16string_view item) {
  while (!item.empty() && (item.front() == u' ' || item.front() == u'\'')) item.remove_prefix(1);
  while (!item.empty() && (item.back() == u' ' || item.back() == u'\'')) item.remove_suffix(1);
  return item;
}

// SQL_ALL_TABLE_TYPES, also as DBD::ODBC quotes it ("'%'").
bool AllTypes(const CatalogArgument& types) { return types && Unquoted(*types) == u"%"; }

// "'TABLE','VIEW'" → does it name `type`?
bool TypeListed(const CatalogArgument& types, std::u16string_view type) {
  if (!types || types->empty() || AllTypes(types)) return true;
  std::u16string_view rest = *types;
  while (!rest.empty()) {
    size_t comma = rest.find(u',');
    std::u16string_view item = Unquoted(rest.substr(0, comma));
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

// The saved select queries (VIEW) and the linked tables that cannot be read
// (LINK, REMARKS naming the file or ODBC source they come from).
void AddViewsAndLinks(driver::Database& db, const CatalogArgument& table,
                      const CatalogArgument& types, bool metadata_id,
                      std::vector<std::tuple<std::u16string, std::u16string, Value>>* rows) {
  std::vector<driver::SavedQuery> queries;
  if (!db.Queries(&queries).ok()) queries.clear();
  for (const driver::SavedQuery& q : queries) {
    driver::sql::QueryText text;
    if (!driver::sql::SavedQuerySql(q, &text).ok() || !text.view()) continue;
    if (!NameMatches(table, q.name, metadata_id) || !TypeListed(types, u"VIEW")) continue;
    rows->emplace_back(u"VIEW", q.name, std::nullopt);
  }
  std::vector<driver::LinkInfo> links;
  db.Links(&links);
  for (const driver::LinkInfo& l : links) {
    if (l.readable || !NameMatches(table, l.name, metadata_id) || !TypeListed(types, u"LINK")) {
      continue;
    }
    rows->emplace_back(u"LINK", l.name, (l.odbc ? u"ODBC " : u"") + l.target);
  }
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
  // The table types: all types asked for with empty catalog, schema and
  // table, or with some of them null (DBD::ODBC's table_info('', '', '', '%')
  // sends null catalog and schema and an empty table); all three null is a
  // listing of every table.
  auto empty_or_null = [](const CatalogArgument& a) { return !a || a->empty(); };
  if (AllTypes(types) && empty_or_null(catalog) && empty_or_null(schema) && empty_or_null(table) &&
      (catalog || schema || table)) {
    for (const char* type : {"LINK", "SYSTEM TABLE", "TABLE", "VIEW"}) {
      result->AddRow({std::nullopt, std::nullopt, std::nullopt, Text(type), std::nullopt});
    }
    *out = std::move(result);
    return herbal::Status::OK();
  }
  std::vector<driver::TableInfo> tables;
  HERBAL_RETURN_IF_ERROR(db.ListTables(&tables));
  std::vector<std::tuple<std::u16string, std::u16string, Value>> rows;  // type, name, remarks
  for (const driver::TableInfo& info : tables) {
    std::u16string type = info.system ? u"SYSTEM TABLE" : u"TABLE";
    if (!NameMatches(table, info.name, metadata_id) || !TypeListed(types, type)) continue;
    rows.emplace_back(type, info.name, std::nullopt);
  }
  AddViewsAndLinks(db, table, types, metadata_id, &rows);
  // Ordered by TABLE_TYPE, then TABLE_NAME.
  std::stable_sort(rows.begin(), rows.end());
  for (const auto& [type, name, remarks] : rows) {
    result->AddRow({std::nullopt, std::nullopt, name, type, remarks});
  }
  *out = std::move(result);
  return herbal::Status::OK();
}

herbal::Status ColumnsResult(driver::Database& db, const CatalogArgument& table,
                             const CatalogArgument& column, bool metadata_id,
                             SQLINTEGER odbc_version, Charset api,
                             std::unique_ptr<driver::ResultSet>* out, driver::sql::Engine* engine) {
  auto result = std::make_unique<MemoryResultSet>(
      TypeDescribingColumns({Name(u"TABLE_CAT"), Name(u"TABLE_SCHEM"), NotNullName(u"TABLE_NAME"),
                             NotNullName(u"COLUMN_NAME"), Small(u"DATA_TYPE", false)},
                            {u"ORDINAL_POSITION", ColumnType::kLong, 0, false}));
  std::vector<driver::TableInfo> tables;
  HERBAL_RETURN_IF_ERROR(db.ListTables(&tables));
  // The views too, when the engine is there to describe them.
  std::vector<std::u16string> views;
  if (engine != nullptr) {
    std::vector<std::tuple<std::u16string, std::u16string, Value>> listed;
    AddViewsAndLinks(db, table, CatalogArgument(u"VIEW"), metadata_id, &listed);
    for (const auto& [type, name, remarks] : listed) {
      tables.push_back({name, false});
      views.push_back(name);
    }
  }
  std::sort(tables.begin(), tables.end(),
            [](const auto& a, const auto& b) { return a.name < b.name; });
  for (const driver::TableInfo& info : tables) {
    if (!NameMatches(table, info.name, metadata_id)) continue;
    std::vector<ColumnInfo> columns;
    if (std::find(views.begin(), views.end(), info.name) != views.end()) {
      // A view's columns as a statement reading it describes them; one
      // that cannot be read has none.
      std::unique_ptr<driver::sql::PreparedStatement> statement;
      if (!engine->Prepare(u"SELECT * FROM [" + info.name + u"]", &statement).ok()) continue;
      columns = statement->columns();
    } else {
      HERBAL_RETURN_IF_ERROR(db.ListColumns(info.name, &columns));
    }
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

namespace {

// The table `name` names (compared without regard to case), if any.
std::optional<driver::TableInfo> FindTable(const std::vector<driver::TableInfo>& tables,
                                           const CatalogArgument& name) {
  if (!name) return std::nullopt;
  for (const driver::TableInfo& t : tables) {
    if (EqualsIgnoringAsciiCase(t.name, *name)) return t;
  }
  return std::nullopt;
}

// The indexes of the table `name` names, and its name as stored; no table,
// no indexes.
herbal::Status IndexesOf(driver::Database& db, const CatalogArgument& name, std::u16string* table,
                         std::vector<driver::IndexInfo>* indexes) {
  std::vector<driver::TableInfo> tables;
  HERBAL_RETURN_IF_ERROR(db.ListTables(&tables));
  indexes->clear();
  std::optional<driver::TableInfo> found = FindTable(tables, name);
  if (!found) return herbal::Status::OK();
  *table = found->name;
  return db.ListIndexes(found->name, indexes);
}

const driver::IndexInfo* PrimaryKey(const std::vector<driver::IndexInfo>& indexes) {
  for (const driver::IndexInfo& index : indexes) {
    if (index.primary_key) return &index;
  }
  return nullptr;
}

// One column of a relationship, as MSysRelationships holds it.
struct RelationshipColumn {
  std::u16string name;            // szRelationship
  std::u16string foreign_table;   // szObject
  std::u16string foreign_column;  // szColumn
  std::u16string primary_table;   // szReferencedObject
  std::u16string primary_column;  // szReferencedColumn
  int64_t position = 0;           // icolumn, from 0
  int64_t flags = 0;              // grbit
};

// MSysRelationships' grbit.
constexpr int64_t kNoReferentialIntegrity = 0x2;
constexpr int64_t kCascadeUpdates = 0x100;
constexpr int64_t kCascadeDeletes = 0x1000;
constexpr int64_t kCascadeNull = 0x2000;

// The rows of MSysRelationships; none when the file has no such table.
herbal::Status ReadRelationships(driver::Database& db, std::vector<RelationshipColumn>* out) {
  out->clear();
  uint64_t generation = 0;
  HERBAL_RETURN_IF_ERROR(db.Refresh(&generation));
  std::vector<driver::TableSchema> tables;
  db.Tables(&tables);
  for (size_t t = 0; t < tables.size(); ++t) {
    if (!EqualsIgnoringAsciiCase(tables[t].table.name, u"MSysRelationships")) continue;
    static constexpr const char16_t* kColumns[] = {
        u"szRelationship",     u"szObject", u"szColumn", u"szReferencedObject",
        u"szReferencedColumn", u"icolumn",  u"grbit"};
    std::vector<size_t> wanted;
    for (const char16_t* name : kColumns) {
      size_t c = 0;
      while (c < tables[t].columns.size() &&
             !EqualsIgnoringAsciiCase(tables[t].columns[c].name, name)) {
        ++c;
      }
      if (c == tables[t].columns.size()) {
        return herbal::Status::Corruption(
            "damaged Access file: MSysRelationships has no column " +
            std::string(std::u16string_view(name).begin(), std::u16string_view(name).end()));
      }
      wanted.push_back(c);
    }
    driver::TableData* data = nullptr;
    HERBAL_RETURN_IF_ERROR(db.Rows(t, &data));
    HERBAL_RETURN_IF_ERROR(data->EnsureColumns(wanted));
    auto text = [&](size_t row, size_t k) { return data->Value(row, wanted[k]).text; };
    auto number = [&](size_t row, size_t k) -> int64_t {
      const driver::Cell& v = data->Value(row, wanted[k]);
      return v.kind == driver::ValueKind::kInteger ? v.integer : 0;
    };
    for (size_t row = 0; row < data->row_count(); ++row) {
      out->push_back({text(row, 0), text(row, 1), text(row, 2), text(row, 3), text(row, 4),
                      number(row, 5), number(row, 6)});
    }
  }
  return herbal::Status::OK();
}

}  // namespace

herbal::Status PrimaryKeysResult(driver::Database& db, const CatalogArgument& table,
                                 std::unique_ptr<driver::ResultSet>* out) {
  auto result = std::make_unique<MemoryResultSet>(std::vector<ColumnInfo>{
      Name(u"TABLE_CAT"), Name(u"TABLE_SCHEM"), NotNullName(u"TABLE_NAME"),
      NotNullName(u"COLUMN_NAME"), Small(u"KEY_SEQ", false), Name(u"PK_NAME")});
  std::u16string name;
  std::vector<driver::IndexInfo> indexes;
  HERBAL_RETURN_IF_ERROR(IndexesOf(db, table, &name, &indexes));
  if (const driver::IndexInfo* key = PrimaryKey(indexes)) {
    long long sequence = 0;
    for (const driver::IndexInfo::Key& k : key->keys) {
      result->AddRow({std::nullopt, std::nullopt, name, k.column, Number(++sequence), key->name});
    }
  }
  *out = std::move(result);
  return herbal::Status::OK();
}

herbal::Status StatisticsResult(driver::Database& db, const CatalogArgument& table,
                                SQLUSMALLINT unique, std::unique_ptr<driver::ResultSet>* out) {
  auto result = std::make_unique<MemoryResultSet>(
      std::vector<ColumnInfo>{Name(u"TABLE_CAT"),
                              Name(u"TABLE_SCHEM"),
                              NotNullName(u"TABLE_NAME"),
                              Small(u"NON_UNIQUE"),
                              Name(u"INDEX_QUALIFIER"),
                              Name(u"INDEX_NAME"),
                              Small(u"TYPE", false),
                              Small(u"ORDINAL_POSITION"),
                              Name(u"COLUMN_NAME"),
                              {u"ASC_OR_DESC", ColumnType::kText, 1, true},
                              Long(u"CARDINALITY"),
                              Long(u"PAGES"),
                              Name(u"FILTER_CONDITION")});
  std::u16string name;
  std::vector<driver::IndexInfo> indexes;
  HERBAL_RETURN_IF_ERROR(IndexesOf(db, table, &name, &indexes));
  if (!name.empty()) {
    result->AddRow({std::nullopt, std::nullopt, name, std::nullopt, std::nullopt, std::nullopt,
                    Number(SQL_TABLE_STAT), std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                    std::nullopt, std::nullopt});
  }
  std::vector<const driver::IndexInfo*> listed;
  for (const driver::IndexInfo& index : indexes) {
    if (index.foreign_key || (unique == SQL_INDEX_UNIQUE && !index.unique)) continue;
    listed.push_back(&index);
  }
  // Unique first (NON_UNIQUE 0), then by name.
  std::stable_sort(listed.begin(), listed.end(), [](const auto* a, const auto* b) {
    if (a->unique != b->unique) return a->unique;
    return a->name < b->name;
  });
  for (const driver::IndexInfo* index : listed) {
    long long position = 0;
    for (const driver::IndexInfo::Key& k : index->keys) {
      result->AddRow({std::nullopt, std::nullopt, name,
                      Number(index->unique ? SQL_FALSE : SQL_TRUE), std::nullopt, index->name,
                      Number(SQL_INDEX_OTHER), Number(++position), k.column,
                      Text(k.ascending ? "A" : "D"), std::nullopt, std::nullopt, std::nullopt});
    }
  }
  *out = std::move(result);
  return herbal::Status::OK();
}

herbal::Status ForeignKeysResult(driver::Database& db, const CatalogArgument& primary_table,
                                 const CatalogArgument& foreign_table,
                                 std::unique_ptr<driver::ResultSet>* out) {
  auto result = std::make_unique<MemoryResultSet>(std::vector<ColumnInfo>{
      Name(u"PKTABLE_CAT"), Name(u"PKTABLE_SCHEM"), NotNullName(u"PKTABLE_NAME"),
      NotNullName(u"PKCOLUMN_NAME"), Name(u"FKTABLE_CAT"), Name(u"FKTABLE_SCHEM"),
      NotNullName(u"FKTABLE_NAME"), NotNullName(u"FKCOLUMN_NAME"), Small(u"KEY_SEQ", false),
      Small(u"UPDATE_RULE"), Small(u"DELETE_RULE"), Name(u"FK_NAME"), Name(u"PK_NAME"),
      Small(u"DEFERRABILITY")});
  std::vector<RelationshipColumn> relationships;
  HERBAL_RETURN_IF_ERROR(ReadRelationships(db, &relationships));
  auto matches = [](const CatalogArgument& wanted, const std::u16string& name) {
    return !wanted || wanted->empty() || EqualsIgnoringAsciiCase(*wanted, name);
  };
  std::vector<const RelationshipColumn*> rows;
  for (const RelationshipColumn& r : relationships) {
    if ((r.flags & kNoReferentialIntegrity) != 0) continue;
    if (!matches(primary_table, r.primary_table) || !matches(foreign_table, r.foreign_table)) {
      continue;
    }
    rows.push_back(&r);
  }
  // Ordered by the other side's table, then the key's position.
  const bool by_foreign = primary_table && !primary_table->empty();
  std::stable_sort(rows.begin(), rows.end(), [&](const auto* a, const auto* b) {
    const std::u16string& ta = by_foreign ? a->foreign_table : a->primary_table;
    const std::u16string& tb = by_foreign ? b->foreign_table : b->primary_table;
    if (ta != tb) return ta < tb;
    if (a->name != b->name) return a->name < b->name;
    return a->position < b->position;
  });
  for (const RelationshipColumn* r : rows) {
    Value key_name;
    std::u16string stored;
    std::vector<driver::IndexInfo> indexes;
    if (IndexesOf(db, r->primary_table, &stored, &indexes).ok()) {
      if (const driver::IndexInfo* key = PrimaryKey(indexes)) key_name = key->name;
    }
    const long long update = (r->flags & kCascadeUpdates) ? SQL_CASCADE : SQL_NO_ACTION;
    const long long remove = (r->flags & kCascadeDeletes) ? SQL_CASCADE
                             : (r->flags & kCascadeNull)  ? SQL_SET_NULL
                                                          : SQL_NO_ACTION;
    result->AddRow({std::nullopt, std::nullopt, r->primary_table, r->primary_column, std::nullopt,
                    std::nullopt, r->foreign_table, r->foreign_column, Number(r->position + 1),
                    Number(update), Number(remove), r->name, key_name, Number(SQL_NOT_DEFERRABLE)});
  }
  *out = std::move(result);
  return herbal::Status::OK();
}

herbal::Status SpecialColumnsResult(driver::Database& db, SQLUSMALLINT identifier_type,
                                    const CatalogArgument& table, SQLINTEGER odbc_version,
                                    Charset api, std::unique_ptr<driver::ResultSet>* out) {
  auto result = std::make_unique<MemoryResultSet>(std::vector<ColumnInfo>{
      Small(u"SCOPE"), NotNullName(u"COLUMN_NAME"), Small(u"DATA_TYPE", false),
      NotNullName(u"TYPE_NAME"), Long(u"COLUMN_SIZE"), Long(u"BUFFER_LENGTH"),
      Small(u"DECIMAL_DIGITS"), Small(u"PSEUDO_COLUMN")});
  if (identifier_type == SQL_BEST_ROWID) {
    std::u16string name;
    std::vector<driver::IndexInfo> indexes;
    HERBAL_RETURN_IF_ERROR(IndexesOf(db, table, &name, &indexes));
    if (const driver::IndexInfo* key = PrimaryKey(indexes)) {
      std::vector<ColumnInfo> columns;
      HERBAL_RETURN_IF_ERROR(db.ListColumns(name, &columns));
      for (const driver::IndexInfo::Key& k : key->keys) {
        for (const ColumnInfo& c : columns) {
          if (c.name != k.column) continue;
          SqlTypeInfo t = DescribeType(c, odbc_version, api);
          const bool has_digits = c.type == ColumnType::kCurrency ||
                                  c.type == ColumnType::kNumeric || c.type == ColumnType::kDateTime;
          result->AddRow({Number(SQL_SCOPE_SESSION), c.name, Number(t.sql_type), Text(t.type_name),
                          Number(static_cast<long long>(t.column_size)), Number(t.octet_length),
                          has_digits ? Number(t.decimal_digits) : std::nullopt,
                          Number(SQL_PC_NOT_PSEUDO)});
        }
      }
    }
  }
  *out = std::move(result);
  return herbal::Status::OK();
}

namespace {

// A saved query that SQLProcedures lists, with its parameters.
struct SavedProcedure {
  std::u16string name;
  std::vector<std::pair<std::u16string, ColumnInfo>> parameters;  // name, type
  bool returns_rows = true;  // a select-type query; an action query returns none
};

// The saved queries that are no views: parameter queries, which a
// statement runs as {call NAME(?, ...)}, and action queries, which it may
// not run (the database is read-only).
std::vector<SavedProcedure> SavedProcedures(driver::Database& db) {
  std::vector<driver::SavedQuery> queries;
  if (!db.Queries(&queries).ok()) return {};
  std::vector<SavedProcedure> out;
  for (const driver::SavedQuery& q : queries) {
    driver::sql::QueryText text;
    if (!driver::sql::SavedQuerySql(q, &text).ok() || text.view()) continue;
    SavedProcedure p{q.name, {}, !text.action()};
    for (size_t i = 0; i < text.parameters.size(); ++i) {
      ColumnInfo type{text.parameters[i], driver::ColumnTypeFor(text.parameter_types[i]), 0, true};
      if (type.type == ColumnType::kText) type.size = 255;
      p.parameters.emplace_back(text.parameters[i], type);
    }
    out.push_back(std::move(p));
  }
  return out;
}

bool ProcedureNamed(const CatalogArgument& pattern, const std::u16string& name, bool metadata_id) {
  return NameMatches(pattern, name, metadata_id);
}

}  // namespace

std::unique_ptr<driver::ResultSet> ProceduresResult(driver::Database& db,
                                                    const CatalogArgument& procedure,
                                                    bool metadata_id) {
  auto result = std::make_unique<MemoryResultSet>(
      std::vector<ColumnInfo>{Name(u"PROCEDURE_CAT"),
                              Name(u"PROCEDURE_SCHEM"),
                              NotNullName(u"PROCEDURE_NAME"),
                              Long(u"NUM_INPUT_PARAMS"),
                              Long(u"NUM_OUTPUT_PARAMS"),
                              Long(u"NUM_RESULT_SETS"),
                              {u"REMARKS", ColumnType::kText, 254, true},
                              Small(u"PROCEDURE_TYPE")});
  for (const SavedProcedure& p : SavedProcedures(db)) {
    if (!ProcedureNamed(procedure, p.name, metadata_id)) continue;
    result->AddRow({std::nullopt, std::nullopt, p.name,
                    Number(static_cast<long long>(p.parameters.size())), Number(0),
                    Number(p.returns_rows ? 1 : 0), std::nullopt, Number(SQL_PT_PROCEDURE)});
  }
  return result;
}

std::unique_ptr<driver::ResultSet> ProcedureColumnsResult(driver::Database& db,
                                                          const CatalogArgument& procedure,
                                                          const CatalogArgument& column,
                                                          bool metadata_id) {
  auto result = std::make_unique<MemoryResultSet>(TypeDescribingColumns(
      {Name(u"PROCEDURE_CAT"), Name(u"PROCEDURE_SCHEM"), NotNullName(u"PROCEDURE_NAME"),
       NotNullName(u"COLUMN_NAME"), Small(u"COLUMN_TYPE", false), Small(u"DATA_TYPE", false)},
      Long(u"ORDINAL_POSITION")));
  for (const SavedProcedure& p : SavedProcedures(db)) {
    if (!ProcedureNamed(procedure, p.name, metadata_id)) continue;
    long long ordinal = 0;
    for (const auto& [name, type] : p.parameters) {
      ++ordinal;
      if (!NameMatches(column, name, metadata_id)) continue;
      SqlTypeInfo t = DescribeType(type, SQL_OV_ODBC3);
      result->AddRow({std::nullopt, std::nullopt, p.name, name, Number(SQL_PARAM_INPUT),
                      Number(t.sql_type), Text(t.type_name),
                      Number(static_cast<long long>(t.column_size)), Number(t.octet_length),
                      std::nullopt, t.num_prec_radix ? Number(t.num_prec_radix) : std::nullopt,
                      Number(SQL_NULLABLE), std::nullopt, std::nullopt, Number(t.sql_type),
                      std::nullopt, std::nullopt, Number(ordinal), Text("YES")});
    }
  }
  return result;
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
