// Bad input gives one clear message naming the file, line and column, and
// no output file at all.
#include "writer/database_builder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testing/fixture_database.h"
#include "testing/temp_dir.h"

namespace herbal::writer {
namespace {

using herbal::testing::FixtureOptions;
using herbal::testing::FixtureTable;
using herbal::testing::TempDir;
using herbal::testing::WriteFixtureDatabase;

struct BadInput {
  const char* what;
  FixtureTable table;
  std::string message;
};

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// 27 columns with 64-character names: a definition of 4250 bytes.
const std::string kWideDefinition = [] {
  std::string columns;
  for (int i = 10; i < 37; ++i) columns += std::string(62, 'x') + std::to_string(i) + " Long;";
  return columns;
}();

const std::string kRowTooBig = [] {
  std::string columns, header, row;
  for (int i = 1; i <= 9; ++i) {
    const std::string name = std::string(1, 'C').append(std::to_string(i));
    columns += name + " Text(255);";
    if (i > 1) {
      header += ',';
      row += ',';
    }
    header += name;
    row += Repeat("药", 255);
  }
  return columns + "\n" + header + "\n" + row + "\n";
}();

std::vector<BadInput> BadInputs() {
  auto columns_of = [](const std::string& s) { return s.substr(0, s.find('\n')); };
  auto csv_of = [](const std::string& s) { return s.substr(s.find('\n') + 1); };
  return {
      {"unclosed quote",
       {"T", "K Long; V Text(5)", "K,V\n1,\"ab\n2,c\n"},
       "T.csv:2: column 2: quoted field is not closed"},
      {"quote inside a field",
       {"T", "K Long; V Text(5)", "K,V\n1,ab\"c\n"},
       "T.csv:2: column 2: quote inside a field that does not start with a quote"},
      {"text after a closing quote",
       {"T", "K Long; V Text(5)", "K,V\n1,\"a\"b\n"},
       "T.csv:2: column 2: unexpected character after the closing quote"},
      {"bare carriage return",
       {"T", "K Long; V Text(5)", "K,V\n1,a\rb\n"},
       "T.csv:2: column 2: carriage return without a line feed outside quotes"},
      {"line count after a quoted line break",
       {"T", "K Long; V Text(5)", "K,V\n1,\"a\nb\"\n2,abcdef\n"},
       "T.csv:4: column 2 (V): value has 6 characters, more than the 5 of Text(5)"},
      {"too long",
       {"T", "K Long; V Text(5)", "K,V\n1,abcdef\n"},
       "T.csv:2: column 2 (V): value has 6 characters, more than the 5 of Text(5)"},
      {"a non-BMP character counts twice",
       {"T", "V Text(5)", "V\nabcd\xF0\x9F\x98\x80\n"},
       "T.csv:2: column 1 (V): value has 6 characters, more than the 5 of Text(5)"},
      {"too many fields",
       {"T", "K Long; V Text(5)", "K,V\n1,a,b\n"},
       "T.csv:2: column 3: more fields than the 2 columns of the header"},
      {"too few fields",
       {"T", "K Long; V Text(5)", "K,V\n1,a\n2\n"},
       "T.csv:3: row has 1 fields, the header has 2"},
      {"invalid UTF-8",
       {"T", "K Long; V Text(5)", "K,V\n1,a\xC3(\n"},
       "T.csv:2: column 2 (V): invalid UTF-8 at byte 3 of the value"},
      {"a NUL inside text",
       {"T", "K Long; V Memo", std::string("K,V\n1,ab\0c\n", 11)},
       "T.csv:2: column 2 (V): NUL character at character 3 of the value"},
      {"not a number",
       {"T", "K Long; V Text(5)", "K,V\n1x,a\n"},
       "T.csv:2: column 1 (K): \"1x\" is not a Long Integer (-2147483648 to 2147483647)"},
      {"number out of range",
       {"T", "K Long", "K\n2147483648\n"},
       "T.csv:2: column 1 (K): \"2147483648\" is not a Long Integer (-2147483648 to "
       "2147483647)"},
      {"empty text is not a number",
       {"T", "K Long", "K\n\"\"\n"},
       "T.csv:2: column 1 (K): \"\" is not a Long Integer (-2147483648 to 2147483647)"},
      {"Byte out of range",
       {"T", "K Long; B Byte", "K,B\n1,255\n2,256\n"},
       "T.csv:3: column 2 (B): \"256\" is not a Byte (0 to 255)"},
      {"Integer with a fraction",
       {"T", "I Integer", "I\n1.5\n"},
       "T.csv:2: column 1 (I): \"1.5\" is not an Integer (-32768 to 32767)"},
      {"Double in a locale's notation",
       {"T", "K Long; D Double", "K,D\n1,\"1,5\"\n"},
       "T.csv:2: column 2 (D): \"1,5\" is not a Double (a decimal number such as -1.5 or "
       "2.5E-3, from 4.9E-324 to 1.8E+308 in size, or 0)"},
      {"Single that would be infinite",
       {"T", "S Single", "S\n1e39\n"},
       "T.csv:2: column 1 (S): \"1e39\" is not a Single (a decimal number such as -1.5 or "
       "2.5E-3, from 1.4E-45 to 3.4E+38 in size, or 0)"},
      {"Currency with five decimal places",
       {"T", "C Currency", "C\n1.00001\n"},
       "T.csv:2: column 1 (C): \"1.00001\" is not a Currency value (a decimal number with at "
       "most 4 decimal places, from -922337203685477.5808 to 922337203685477.5807)"},
      {"text in a Date/Time column",
       {"T", "K Long; D Date/Time", "K,D\n1,\"a\nb\"\n"},
       "T.csv:2: column 2 (D): \"a\nb\" is not a Date/Time (YYYY-MM-DD, YYYY-MM-DD HH:MM or "
       "YYYY-MM-DD HH:MM:SS, years 100 to 9999)"},
      {"Date/Time on the line of its field",
       {"T", "V Text(5); D Date/Time", "V,D\n\"a\nb\",2023-02-29\n"},
       "T.csv:3: column 2 (D): \"2023-02-29\" is not a Date/Time (YYYY-MM-DD, YYYY-MM-DD HH:MM "
       "or YYYY-MM-DD HH:MM:SS, years 100 to 9999)"},
      {"Yes/No word",
       {"T", "Y Yes/No", "Y\nYes\nja\n"},
       "T.csv:3: column 1 (Y): \"ja\" is not a Yes/No value (Yes, No, True, False, 1 or 0)"},
      {"Yes/No NULL",
       {"T", "K Long; Y Yes/No", "K,Y\n1,\n"},
       "T.csv:2: column 2 (Y): a Yes/No value cannot be NULL (an empty field): write Yes or "
       "No"},
      {"header differs",
       {"T", "K Long; V Text(5)", "K,W\n1,a\n"},
       "T.csv:1: column 2: header says \"W\", expected \"V\""},
      {"header too short",
       {"T", "K Long; V Text(5)", "K\n1,a\n"},
       "T.csv:1: header has 1 columns, table T has 2"},
      {"no header", {"T", "K Long", ""}, "T.csv:1: no header row"},
      {"unknown type",
       {"T", "K Long; V Txt(5)", "K,V\n"},
       "table \"T\": column 2: unknown column type \"Txt(5)\" (Text(n) with n from 1 to 255, "
       "Memo, Byte, Integer, Long, Single, Double, Currency, Date/Time or Yes/No)"},
      {"text too wide",
       {"T", "V Text(256)", "V\n"},
       "table \"T\": column 1: column type \"Text(256)\": a Text column holds 1 to 255 "
       "characters"},
      {"duplicate column, other case",
       {"T", "Type Text(5); TYPE Memo", "Type,TYPE\n"},
       "table \"T\": column 2: duplicate column name \"TYPE\" (column 1 is \"Type\")"},
      {"duplicate CJK-free non-ASCII column",
       {"T", "Ärger Text(5); ärger Memo", "x\n"},
       "table \"T\": column 2: duplicate column name \"ärger\" (column 1 is \"Ärger\")"},
      {"column name too long",
       {"T", Repeat("名", 65) + " Memo", "x\n"},
       "table \"T\": column 1: column name \"" + Repeat("名", 65) +
           "\" has 65 characters, at most 64 allowed"},
      {"table name too long",
       {Repeat("t", 65), "V Memo", "V\n"},
       "table name \"" + Repeat("t", 65) + "\" has 65 characters, at most 64 allowed"},
      {"bad character in a name",
       {"T", "a.b Memo", "a.b\n"},
       "table \"T\": column 1: column name \"a.b\" contains '.', which Access does not allow "
       "in names"},
      {"row too big",
       {"T", columns_of(kRowTooBig), csv_of(kRowTooBig)},
       "T.csv:2: row takes 4616 bytes without its memo values, more than the 4060 a row holds"},
      {"definition beyond one page",
       {"T", kWideDefinition, "x\n"},
       "table \"T\": its definition takes 4250 bytes, more than one page holds (4088): use "
       "fewer columns or shorter names"},
      {"byte-order mark with a character the compressed form cannot hold",
       {"T", "V Text(5)", "V\n\xEF\xBB\xBF一\n"},
       "T.csv:2: column 1 (V): value starts with U+FEFF and contains U+4E00, which the file "
       "format cannot store together"},
  };
}

TEST(BadInputTest, ClearMessageAndNoFile) {
  for (const BadInput& c : BadInputs()) {
    TempDir dir;
    std::string path = dir.File("out.mdb");
    Status s = WriteFixtureDatabase(path, {c.table});
    EXPECT_EQ(s.code(), Status::Code::kInvalidArgument) << c.what;
    EXPECT_EQ(s.message(), c.message) << c.what;
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << c.what << ": a file was left behind";
  }
}

TEST(BadInputTest, DatabaseLevelErrors) {
  const FixtureTable ok = {"T", "V Text(5)", "V\na\n"};
  struct Case {
    const char* what;
    std::vector<FixtureTable> tables;
    const char* password;
    uint16_t sort_order;
    std::string message;
  };
  const Case cases[] = {
      {"password too long",
       {ok},
       "123456789012345678901",
       2052,
       "database password has 21 characters, at most 20 allowed"},
      {"unsupported sort order",
       {ok},
       "",
       1041,
       "sort order 1041 is not supported (2052 Chinese PRC or 1033 General)"},
      {"duplicate tables",
       {ok, {"t", "V Memo", "V\n"}},
       "",
       2052,
       "duplicate table name \"t\" (table 1 is \"T\")"},
      {"catalog name",
       {{"msysobjects", "V Memo", "V\n"}},
       "",
       2052,
       "table \"msysobjects\": the name of the catalog table is reserved"},
      {"no table", {}, "", 2052, "no table to write"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    Status s = WriteFixtureDatabase(dir.File("out.mdb"), c.tables,
                                    FixtureOptions{c.password, c.sort_order});
    EXPECT_EQ(s.message(), c.message) << c.what;
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << c.what;
  }
}

// What is allowed at the edges is written.
TEST(BadInputTest, EdgesThatAreFine) {
  const FixtureTable cases[] = {
      {"T", "V Text(5)", "V\nabcde\n"},                             // exactly full
      {"T", "V Text(2)", "V\n\xF0\x9F\x98\x80\n"},                  // one pair fills Text(2)
      {"T", "K Long", "K\n-2147483648\n+2147483647\n"},             // the Long range
      {"T", "B Byte; I Integer", "B,I\n0,-32768\n255,32767\n,\n"},  // ranges, NULL
      {"T", "C Currency", "C\n-922337203685477.5808\n922337203685477.5807\n"},
      {"T", "D Date/Time", "D\n0100-01-01\n9999-12-31 23:59:59\n"},
      {"T", "V Text(5)", "\xEF\xBB\xBFV\r\na\r\n\"b,\"\"c\"\r\n"},  // BOM, CRLF, quoting
      {Repeat("名", 64), Repeat("列", 64) + " Memo", Repeat("列", 64) + "\nx\n"},
  };
  for (const FixtureTable& c : cases) {
    TempDir dir;
    Status s = WriteFixtureDatabase(dir.File("out.mdb"), {c});
    EXPECT_TRUE(s.ok()) << c.csv << ": " << s.ToString();
  }
}

}  // namespace
}  // namespace herbal::writer
