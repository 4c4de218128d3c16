#include "driver/odbc/testing/astral_herbs.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "common/unicode.h"
#include "testing/csv_compare.h"
#include "testing/herbal_fixture.h"

namespace herbal::odbc::testing {
namespace {

struct Column {
  std::string name;
  int text_size;  // 0 for Memo
};

std::vector<Column> ContentColumns(const std::string& schema) {
  std::vector<Column> columns;
  const std::regex line(R"(column = (\S+) (Text\((\d+)\)|Memo))");
  bool content = false;
  size_t start = 0;
  while (start < schema.size()) {
    size_t end = schema.find('\n', start);
    if (end == std::string::npos) end = schema.size();
    const std::string text = schema.substr(start, end - start);
    start = end + 1;
    if (text.rfind("[table ", 0) == 0) content = text == "[table EH_QORVA_CONTENT]";
    std::smatch m;
    if (content && std::regex_match(text, m, line)) {
      columns.push_back({m[1], m[3].matched ? std::stoi(m[3]) : 0});
    }
  }
  return columns;
}

std::string Utf8(char32_t c) {
  std::u16string units;
  if (c >= 0x10000) {
    units += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
    units += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
  } else {
    units += static_cast<char16_t>(c);
  }
  return Utf16ToUtf8(units);
}

// `units` UTF-16 units of text of one kind, varied by `seed`.
std::string Fill(int kind, int units, int seed) {
  std::string out;
  int used = 0;
  for (int i = 0; used < units; ++i) {
    switch (kind) {
      case 0:  // beyond the BMP, one BMP character when the count is odd
        if (units - used >= 2) {
          out += Utf8(0x20000 + static_cast<char32_t>((seed * 131 + i * 7) % 0xA6D0));
          used += 2;
        } else {
          out += "药";
          used += 1;
        }
        break;
      case 1:  // BMP Chinese, three bytes of UTF-8 each
        out += Utf8(0x4E00 + static_cast<char32_t>((seed * 17 + i) % 0x5000));
        used += 1;
        break;
      default:  // ASCII, BMP and astral by turns, a line break now and then
        if (i % 3 == 0 && units - used >= 2) {
          out += Utf8(0x1F33F + static_cast<char32_t>(i % 40));
          used += 2;
        } else if (i % 3 == 1) {
          out += i % 29 == 1 ? "\n" : "a";
          used += 1;
        } else {
          out += "草";
          used += 1;
        }
    }
  }
  return out;
}

std::string CsvField(const std::optional<std::string>& value) {
  if (!value) return "";
  std::string field = "\"";
  for (char c : *value) {
    if (c == '"') field += '"';
    field += c;
  }
  return field + "\"";
}

void WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  ASSERT_TRUE(out.good()) << path;
}

}  // namespace

void WriteAstralHerbs(const std::filesystem::path& schema_path,
                      const std::filesystem::path& directory) {
  const std::string schema = herbal::testing::Slurp(schema_path.string());
  const std::vector<Column> columns = ContentColumns(schema);
  ASSERT_EQ(columns.size(), 14u) << schema_path;
  std::filesystem::create_directories(directory);
  WriteFile(directory / "TR_QORVA.schema", schema);

  const std::vector<std::string> types = {Fill(0, 24, 1) + "药", Fill(1, 50, 2), Fill(2, 20, 3)};
  std::string type_csv = "TYPE\n";
  for (const std::string& type : types) type_csv += CsvField(type) + "\n";

  std::string definition, content_csv;
  for (const Column& c : columns) {
    if (!definition.empty()) definition += "; ", content_csv += ",";
    definition += c.name + (c.text_size ? " Text(" + std::to_string(c.text_size) + ")" : " Memo");
    content_csv += c.name;
  }
  content_csv += "\n";
  // Six herbs: text of each kind at full length, then shorter text with
  // NULLs and empty values.
  for (int row = 0; row < 6; ++row) {
    std::string line;
    for (size_t i = 0; i < columns.size(); ++i) {
      const Column& c = columns[i];
      std::optional<std::string> value;
      const int kind = row % 3;
      if (i == 0) {
        value = types[static_cast<size_t>(row) % types.size()];
      } else if (i == 1) {
        value = Fill(kind, c.text_size - row, 100 + row);  // unique in its category
      } else if (row >= 3 && i % 4 == 0) {
        value = std::nullopt;
      } else if (row >= 3 && i % 4 == 1) {
        value = "";
      } else if (c.text_size) {
        value = Fill(kind, row < 3 ? c.text_size : c.text_size / 3, row * 14 + static_cast<int>(i));
      } else {
        value = Fill(kind, row < 3 ? 30000 + row : 700, row * 14 + static_cast<int>(i));
      }
      if (i > 0) line += ",";
      line += CsvField(value);
    }
    content_csv += line + "\n";
  }
  WriteFile(directory / "EH_QORVA_TYPE.csv", type_csv);
  WriteFile(directory / "EH_QORVA_CONTENT.csv", content_csv);
  herbal::testing::WriteHerbalDatabase(
      directory / "TR_QORVA.mdb",
      {{"EH_QORVA_TYPE", "TYPE Text(50)", type_csv}, {"EH_QORVA_CONTENT", definition, content_csv}},
      kAstralPassword);
}

}  // namespace herbal::odbc::testing
