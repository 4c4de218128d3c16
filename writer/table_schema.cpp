#include "writer/table_schema.h"

#include <charconv>

#include "common/ascii.h"
#include "common/unicode.h"
#include "jet/layout.h"
#include "jet/names.h"

namespace herbal::writer {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// The types written as a single word, without a size.
struct NamedType {
  ColumnType type;
  std::string_view name;
};
constexpr NamedType kNamedTypes[] = {
    {ColumnType::kMemo, "Memo"},         {ColumnType::kByte, "Byte"},
    {ColumnType::kInteger, "Integer"},   {ColumnType::kLong, "Long"},
    {ColumnType::kSingle, "Single"},     {ColumnType::kDouble, "Double"},
    {ColumnType::kCurrency, "Currency"}, {ColumnType::kDateTime, "Date/Time"},
    {ColumnType::kYesNo, "Yes/No"},
};

}  // namespace

herbal::Status ParseColumnType(std::string_view text, ColumnDefinition* column) {
  std::string_view t = Trim(text);
  auto unknown = [&] {
    return Status::InvalidArgument("unknown column type \"" + std::string(t) +
                                   "\" (Text(n) with n from 1 to 255, Memo, Byte, Integer, Long, "
                                   "Single, Double, Currency, Date/Time or Yes/No)");
  };
  for (const NamedType& named : kNamedTypes) {
    if (EqualsIgnoringAsciiCase(t, named.name)) {
      column->type = named.type;
      column->max_chars = 0;
      return Status::OK();
    }
  }
  if (t.size() < 4 || !EqualsIgnoringAsciiCase(t.substr(0, 4), "Text")) return unknown();
  std::string_view rest = Trim(t.substr(4));
  if (rest.size() < 2 || rest.front() != '(' || rest.back() != ')') return unknown();
  std::string_view digits = Trim(rest.substr(1, rest.size() - 2));
  int n = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) {
    return unknown();
  }
  if (n < 1 || n > static_cast<int>(jet::jet4::kMaxTextChars)) {
    return Status::InvalidArgument("column type \"" + std::string(t) +
                                   "\": a Text column holds 1 to 255 characters");
  }
  column->type = ColumnType::kText;
  column->max_chars = n;
  return Status::OK();
}

std::string ColumnTypeName(const ColumnDefinition& column) {
  if (column.type == ColumnType::kText) return "Text(" + std::to_string(column.max_chars) + ")";
  for (const NamedType& named : kNamedTypes) {
    if (named.type == column.type) return std::string(named.name);
  }
  return "?";
}

herbal::Status CheckName(std::string_view name, std::string_view what) {
  const std::string prefix = std::string(what) + " \"" + std::string(name) + "\"";
  size_t bad = 0;
  std::optional<std::u16string> units = Utf8ToUtf16(name, &bad);
  if (!units) {
    return Status::InvalidArgument(std::string(what) + ": invalid UTF-8 at byte " +
                                   std::to_string(bad));
  }
  if (units->empty()) return Status::InvalidArgument(std::string(what) + " is empty");
  if (units->size() > jet::jet4::kMaxNameChars) {
    return Status::InvalidArgument(prefix + " has " + std::to_string(units->size()) +
                                   " characters, at most 64 allowed");
  }
  if (units->front() == u' ') return Status::InvalidArgument(prefix + " starts with a blank");
  for (char16_t c : *units) {
    if (c < 0x20 || c == 0x7F) {
      return Status::InvalidArgument(prefix + " contains a control character");
    }
    if (c == u'.' || c == u'!' || c == u'`' || c == u'[' || c == u']') {
      return Status::InvalidArgument(prefix + " contains '" + std::string(1, static_cast<char>(c)) +
                                     "', which Access does not allow in names");
    }
  }
  return Status::OK();
}

herbal::Status AddColumn(TableDefinition* table, ColumnDefinition column) {
  HERBAL_RETURN_IF_ERROR(CheckName(column.name, "column name"));
  for (size_t i = 0; i < table->columns.size(); ++i) {
    if (jet::SameName(table->columns[i].name, column.name)) {
      return Status::InvalidArgument("duplicate column name \"" + column.name + "\" (column " +
                                     std::to_string(i + 1) + " is \"" + table->columns[i].name +
                                     "\")");
    }
  }
  table->columns.push_back(std::move(column));
  return Status::OK();
}

herbal::Status ParseColumnList(std::string_view text, TableDefinition* table) {
  TableDefinition result = *table;
  size_t index = 0;
  while (true) {
    size_t semi = text.find(';');
    std::string_view entry = Trim(text.substr(0, semi));
    ++index;
    const std::string where = "column " + std::to_string(index) + ": ";
    if (entry.empty()) {
      // A trailing ';' ends the list; an empty entry elsewhere is a mistake.
      if (semi == std::string_view::npos && index > 1) break;
      return Status::InvalidArgument(where + "missing name and type");
    }
    // The type is the last word, with its "(n)" when it has one; the name
    // is everything before it.
    size_t type_end = entry.size();
    if (entry.back() == ')' && entry.rfind('(') != std::string_view::npos) {
      type_end = entry.rfind('(');
      while (type_end > 0 && IsBlank(entry[type_end - 1])) --type_end;
    }
    size_t split = entry.find_last_of(" \t", type_end == 0 ? 0 : type_end - 1);
    if (split == std::string_view::npos) {
      return Status::InvalidArgument(where + "\"" + std::string(entry) +
                                     "\" needs a name and a type");
    }
    ColumnDefinition column;
    column.name = std::string(Trim(entry.substr(0, split)));
    Status status = ParseColumnType(entry.substr(split + 1), &column);
    if (status.ok()) status = AddColumn(&result, std::move(column));
    if (!status.ok()) return Status::InvalidArgument(where + status.message());
    if (semi == std::string_view::npos) break;
    text.remove_prefix(semi + 1);
    if (Trim(text).empty()) break;
  }
  *table = std::move(result);
  return Status::OK();
}

}  // namespace herbal::writer
