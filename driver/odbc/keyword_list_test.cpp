#include "driver/odbc/keyword_list.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace herbal::odbc {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

Pairs PairsOf(const KeywordList& list) {
  Pairs out;
  for (const auto& p : list.pairs()) out.emplace_back(p.keyword, p.value);
  return out;
}

struct AttributeCase {
  const char* name;
  std::string list;  // with embedded NULs, ending in two NULs
  Pairs expected;
};

class AttributeListTest : public ::testing::TestWithParam<AttributeCase> {};

TEST_P(AttributeListTest, Parses) {
  EXPECT_EQ(PairsOf(KeywordList::FromAttributeList(GetParam().list.c_str())), GetParam().expected);
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Forms, AttributeListTest,
    ::testing::Values(
        AttributeCase{"NulSeparated",
                      "DSN=A\0DBQ=/x/y.mdb\0PWD=p\0\0"s,
                      {{"DSN", "A"}, {"DBQ", "/x/y.mdb"}, {"PWD", "p"}}},
        AttributeCase{
            "OneSemicolonString",
            "DSN=TRQORVA;DBQ=/opt/h\\TR_QORVA.mdb;DefaultDir=/opt/h;FIL=MS Access;"
            "MaxBufferSize=2048;PageTimeout=5;Description=TavrelQorva系统;PWD=031-47273916\0\0"s,
            {{"DSN", "TRQORVA"},
             {"DBQ", "/opt/h\\TR_QORVA.mdb"},
             {"DefaultDir", "/opt/h"},
             {"FIL", "MS Access"},
             {"MaxBufferSize", "2048"},
             {"PageTimeout", "5"},
             {"Description", "TavrelQorva系统"},
             {"PWD", "031-47273916"}}},
        AttributeCase{
            "DirectoryWithSemicolon",
            "DSN=T;DBQ=/a;b/TR_QORVA.mdb;DefaultDir=/a;b;PWD=x\0\0"s,
            {{"DSN", "T"}, {"DBQ", "/a;b/TR_QORVA.mdb"}, {"DefaultDir", "/a;b"}, {"PWD", "x"}}},
        AttributeCase{
            "PasswordWithSemicolonAtEnd", "DSN=T;PWD=a;b\0\0"s, {{"DSN", "T"}, {"PWD", "a;b"}}},
        AttributeCase{"MixedAndTrailingSemicolon",
                      "DSN=T;\0 DBQ = /f.mdb\0\0"s,
                      {{"DSN", "T"}, {"DBQ", " /f.mdb"}}},
        AttributeCase{"Empty", "\0\0"s, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConnectionStringTest, BracesAndCase) {
  KeywordList list =
      KeywordList::FromConnectionString("dsn=TRQORVA;DBQ={/a;b/x}}y.mdb};junk;PWD= p ;");
  EXPECT_EQ(PairsOf(list), (Pairs{{"dsn", "TRQORVA"}, {"DBQ", "/a;b/x}y.mdb"}, {"PWD", " p "}}));
  ASSERT_NE(list.Find("DSN"), nullptr);
  EXPECT_EQ(*list.Find("Dsn"), "TRQORVA");
  EXPECT_EQ(list.Find("UID"), nullptr);
}

}  // namespace
}  // namespace herbal::odbc
