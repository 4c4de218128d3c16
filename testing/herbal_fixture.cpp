#include "testing/herbal_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace herbal::testing {
namespace {

std::string CsvField(const Value& value) {
  if (!value) return "";  // an empty unquoted field is NULL
  std::string field = "\"";
  for (char c : *value) {
    if (c == '"') field += '"';
    field += c;
  }
  return field + "\"";
}

std::string ColumnDefinition(const std::string& name) {
  if (name == "TYPE" || name == "药物名称" || name == "类别") return name + " Text(255)";
  return name + " Memo";
}

}  // namespace

const std::vector<std::string>& ContentColumnNames() {
  static const std::vector<std::string> names = {
      "TYPE",      "药物名称", "类别", "英文名称", "别名", "来源",     "植物形态1",
      "植物形态2", "生长地",   "采制", "化学成分", "性味", "功能主治", "附注"};
  return names;
}

FixtureTable CategoryTable(const std::vector<Value>& types) {
  std::string csv = "TYPE\n";
  for (const Value& type : types) csv += CsvField(type) + "\n";
  return {"EH_QORVA_TYPE", "TYPE Text(255)", csv};
}

FixtureTable ContentTable(const std::vector<HerbRow>& rows,
                          const std::vector<std::string>& content_columns) {
  const std::vector<std::string>& all = ContentColumnNames();
  const std::vector<std::string>& columns = content_columns.empty() ? all : content_columns;
  std::string definition, csv;
  for (const std::string& column : columns) {
    if (!definition.empty()) definition += "; ", csv += ",";
    definition += ColumnDefinition(column);
    csv += column;
  }
  csv += "\n";
  for (const HerbRow& row : rows) {
    std::string line;
    for (size_t c = 0; c < columns.size(); ++c) {
      size_t index = 0;
      while (index < all.size() && all[index] != columns[c]) ++index;
      const Value& value = index == 0 ? row.type : index == 1 ? row.name : row.details[index - 2];
      if (c > 0) line += ",";
      line += CsvField(value);
    }
    csv += line + "\n";
  }
  return {"EH_QORVA_CONTENT", definition, csv};
}

void WriteHerbalDatabase(const std::filesystem::path& path, const std::vector<FixtureTable>& tables,
                         const std::string& password) {
  FixtureOptions options;
  options.password = password;
  herbal::Status status = WriteFixtureDatabase(path.string(), tables, options);
  ASSERT_TRUE(status.ok()) << status.ToString();
}

std::filesystem::path OurDriverLibrary() {
  const char* build = std::getenv("HERBAL_BINARY_DIR");
  return std::filesystem::path(build ? build : ".") / "lib" / "libherbalaccessodbc.so";
}

void RegisterOurDriver(OdbcSandbox& sandbox) {
  sandbox.AddDriver(kAccessDriverName, OurDriverLibrary().string(), OurDriverLibrary().string());
}

}  // namespace herbal::testing
