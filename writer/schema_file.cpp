#include "writer/schema_file.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

#include "jet/names.h"
#include "writer/column_value.h"

namespace herbal::writer {
namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
    s.remove_suffix(1);
  }
  return s;
}

bool ParseUnsigned(std::string_view text, int* value) {
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return ec == std::errc() && end == text.data() + text.size() && text.front() != '-';
}

}  // namespace

herbal::Status ParseCreationDate(std::string_view text, double* ole_date) {
  const Status bad =
      Status::InvalidArgument("creation date \"" + std::string(text) +
                              "\" is not YYYY-MM-DD, YYYY-MM-DD HH:MM or YYYY-MM-DD HH:MM:SS");
  if (!ParseDateTime(Trim(text), ole_date)) return bad;
  return Status::OK();
}

herbal::Status ParseSortOrder(std::string_view text, uint16_t* sort_order) {
  int value = 0;
  std::string_view t = Trim(text);
  if (!ParseUnsigned(t, &value) || (value != 2052 && value != 1033)) {
    return Status::InvalidArgument("sort order \"" + std::string(t) +
                                   "\" is not supported (2052 Chinese PRC or 1033 General)");
  }
  *sort_order = static_cast<uint16_t>(value);
  return Status::OK();
}

herbal::Status ParseSchema(std::string_view text, const std::string& file_label,
                           const std::string& base_dir, DatabaseSchema* out) {
  DatabaseSchema schema;
  enum class Section { kNone, kDatabase, kTable } section = Section::kNone;
  std::vector<size_t> table_lines;
  size_t line_no = 0;
  auto error = [&](size_t line, const std::string& message) {
    return Status::InvalidArgument(file_label + ":" + std::to_string(line) + ": " + message);
  };
  // A UTF-8 byte-order mark, as editors on Windows write it, is not content.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  while (!text.empty()) {
    ++line_no;
    size_t eol = text.find('\n');
    std::string_view line = Trim(text.substr(0, eol));
    text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      if (line.back() != ']') return error(line_no, "section header without ']'");
      std::string_view name = Trim(line.substr(1, line.size() - 2));
      if (name == "database") {
        section = Section::kDatabase;
      } else if (name.substr(0, 6) == "table " || name.substr(0, 6) == "table\t") {
        TableSource table;
        table.definition.name = std::string(Trim(name.substr(6)));
        Status s = CheckName(table.definition.name, "table name");
        if (!s.ok()) return error(line_no, s.message());
        for (size_t i = 0; i < schema.tables.size(); ++i) {
          if (jet::SameName(schema.tables[i].definition.name, table.definition.name)) {
            return error(line_no, "duplicate table name \"" + table.definition.name + "\" (line " +
                                      std::to_string(table_lines[i]) + " is \"" +
                                      schema.tables[i].definition.name + "\")");
          }
        }
        schema.tables.push_back(std::move(table));
        table_lines.push_back(line_no);
        section = Section::kTable;
      } else {
        return error(line_no,
                     "unknown section [" + std::string(name) + "] ([database] or [table NAME])");
      }
      continue;
    }
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) return error(line_no, "expected key = value");
    std::string_view key = Trim(line.substr(0, eq));
    std::string_view value = Trim(line.substr(eq + 1));
    Status s;
    if (section == Section::kDatabase) {
      if (key == "password") {
        schema.options.password = std::string(value);
      } else if (key == "sort-order") {
        s = ParseSortOrder(value, &schema.options.sort_order);
      } else if (key == "creation-date") {
        s = ParseCreationDate(value, &schema.options.creation_date);
      } else {
        s = Status::InvalidArgument("unknown database key \"" + std::string(key) +
                                    "\" (password, sort-order, creation-date)");
      }
    } else if (section == Section::kTable) {
      TableSource& table = schema.tables.back();
      if (key == "csv") {
        if (value.empty()) {
          s = Status::InvalidArgument("empty csv path");
        } else {
          std::filesystem::path path{std::string(value)};
          table.csv_path = path.is_absolute() ? path.string()
                                              : (std::filesystem::path(base_dir) / path).string();
        }
      } else if (key == "column") {
        TableDefinition one;
        s = ParseColumnList(value, &one);
        if (s.ok() && one.columns.size() != 1) {
          s = Status::InvalidArgument("one column per line");
        }
        if (s.ok()) s = AddColumn(&table.definition, one.columns[0]);
      } else {
        s = Status::InvalidArgument("unknown table key \"" + std::string(key) + "\" (csv, column)");
      }
    } else {
      s = Status::InvalidArgument("key outside a section");
    }
    if (!s.ok()) {
      std::string message = s.message();
      if (message.rfind("column 1: ", 0) == 0) message.erase(0, 10);
      return error(line_no, message);
    }
  }
  for (size_t i = 0; i < schema.tables.size(); ++i) {
    const TableSource& table = schema.tables[i];
    if (table.csv_path.empty()) {
      return error(table_lines[i], "table \"" + table.definition.name + "\" has no csv file");
    }
    if (table.definition.columns.empty()) {
      return error(table_lines[i], "table \"" + table.definition.name + "\" has no column");
    }
  }
  if (schema.tables.empty()) return error(std::max<size_t>(line_no, 1), "no table");
  *out = std::move(schema);
  return Status::OK();
}

}  // namespace herbal::writer
