#include "writer/table_schema.h"

#include <gtest/gtest.h>

namespace herbal::writer {
namespace {

std::string Describe(const TableDefinition& t) {
  std::string out;
  for (const ColumnDefinition& c : t.columns) out += "[" + c.name + ":" + ColumnTypeName(c) + "]";
  return out;
}

TEST(TableSchemaTest, ParsesColumnLists) {
  struct Case {
    std::string text, expected;
  };
  const Case cases[] = {
      {"TYPE Text(50); 药物名称 Text(50); 附注 Memo; N Long",
       "[TYPE:Text(50)][药物名称:Text(50)][附注:Memo][N:Long]"},
      {"植物形态1 text ( 255 );", "[植物形态1:Text(255)]"},
      {"Order Details  MEMO", "[Order Details:Memo]"},  // a name with a blank
      {"B Byte; I integer; L LONG; S Single; D Double; C Currency; T date/time; Y Yes/No",
       "[B:Byte][I:Integer][L:Long][S:Single][D:Double][C:Currency][T:Date/Time][Y:Yes/No]"},
  };
  for (const Case& c : cases) {
    TableDefinition t;
    Status s = ParseColumnList(c.text, &t);
    ASSERT_TRUE(s.ok()) << c.text << ": " << s.ToString();
    EXPECT_EQ(Describe(t), c.expected);
  }
}

TEST(TableSchemaTest, RejectsBadColumnLists) {
  const std::string kTypes =
      " (Text(n) with n from 1 to 255, Memo, Byte, Integer, Long, Single, Double, Currency, "
      "Date/Time or Yes/No)";
  struct Case {
    std::string text, message;
  };
  const Case cases[] = {
      {"", "column 1: missing name and type"},
      {"A Long;; B Memo", "column 2: missing name and type"},
      {"Memo", "column 1: \"Memo\" needs a name and a type"},
      {"A Text(0)", "column 1: column type \"Text(0)\": a Text column holds 1 to 255 characters"},
      {"A Text(x)", "column 1: unknown column type \"Text(x)\"" + kTypes},
      {"A Int", "column 1: unknown column type \"Int\"" + kTypes},
      {"A Date Time", "column 1: unknown column type \"Time\"" + kTypes},
      {"A Byte(1)", "column 1: unknown column type \"Byte(1)\"" + kTypes},
      {"A Long; a Memo", "column 2: duplicate column name \"a\" (column 1 is \"A\")"},
      {" [x] Memo",
       "column 1: column name \"[x]\" contains '[', which Access does not allow in "
       "names"},
  };
  for (const Case& c : cases) {
    TableDefinition t;
    Status s = ParseColumnList(c.text, &t);
    EXPECT_EQ(s.message(), c.message) << c.text;
    EXPECT_TRUE(t.columns.empty()) << c.text;
  }
}

TEST(TableSchemaTest, ChecksNames) {
  EXPECT_TRUE(CheckName(std::string(64, 'x'), "column name").ok());
  EXPECT_EQ(CheckName("", "table name").message(), "table name is empty");
  EXPECT_EQ(CheckName(" x", "table name").message(), "table name \" x\" starts with a blank");
  EXPECT_EQ(CheckName("a\tb", "column name").message(),
            "column name \"a\tb\" contains a control character");
  EXPECT_EQ(CheckName("a\xFF", "column name").message(), "column name: invalid UTF-8 at byte 1");
}

}  // namespace
}  // namespace herbal::writer
