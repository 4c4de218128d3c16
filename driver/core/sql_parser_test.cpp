#include "driver/core/sql_parser.h"

#include <gtest/gtest.h>

#include <string>

#include "common/unicode.h"
#include "driver/core/sql_tokenizer.h"

namespace herbal::driver {
namespace {

std::string Show(const Expr& e) {
  auto u = [](const std::u16string& s) { return Utf16ToUtf8(s); };
  switch (e.kind) {
    case Expr::Kind::kColumn:
      return "[" + u(e.text) + "]";
    case Expr::Kind::kString:
      return "'" + u(e.text) + "'";
    case Expr::Kind::kNumber:
      return u(e.text);
    case Expr::Kind::kParameter:
      return "?" + std::to_string(e.parameter);
    case Expr::Kind::kNull:
      return "NULL";
    case Expr::Kind::kIsNull:
      return "(" + Show(e.children[0]) + (e.negated ? " IS NOT NULL)" : " IS NULL)");
    case Expr::Kind::kNot:
      return "NOT " + Show(e.children[0]);
    case Expr::Kind::kCompare: {
      static const char* ops[] = {"=", "<>", "<", "<=", ">", ">="};
      return "(" + Show(e.children[0]) + " " + ops[static_cast<int>(e.op)] + " " +
             Show(e.children[1]) + ")";
    }
    case Expr::Kind::kAnd:
    case Expr::Kind::kOr: {
      std::string s = "(";
      for (size_t i = 0; i < e.children.size(); ++i) {
        if (i) s += e.kind == Expr::Kind::kAnd ? " AND " : " OR ";
        s += Show(e.children[i]);
      }
      return s + ")";
    }
  }
  return "?";
}

std::string Show(const SelectStatement& s) {
  std::string out = "SELECT ";
  if (s.star) out += "*";
  for (size_t i = 0; i < s.columns.size(); ++i) out += (i ? "," : "") + Utf16ToUtf8(s.columns[i]);
  out += " FROM " + Utf16ToUtf8(s.table);
  if (s.where) out += " WHERE " + Show(*s.where);
  for (size_t i = 0; i < s.order_by.size(); ++i) {
    out += (i ? ", " : " ORDER BY ") + Utf16ToUtf8(s.order_by[i].column) +
           (s.order_by[i].descending ? " DESC" : " ASC");
  }
  return out + " params=" + std::to_string(s.parameter_count);
}

// The parse of `sql`, or the error as "Kind: message".
std::string Parse(const std::u16string& sql) {
  SelectStatement s;
  Status status = ParseSelect(sql, &s);
  return status.ok() ? Show(s) : status.ToString();
}

struct Case {
  std::u16string sql;
  std::string expected;
};

TEST(SqlParser, ParsesTheSubset) {
  const Case cases[] = {
      // The program's three queries, exactly as it sends them.
      {u"Select TYPE From EH_QORVA_TYPE order by TYPE ",
       "SELECT TYPE FROM EH_QORVA_TYPE ORDER BY TYPE ASC params=0"},
      {u"Select TYPE,药物名称 From EH_QORVA_CONTENT where TYPE=? order by 药物名称",
       "SELECT TYPE,药物名称 FROM EH_QORVA_CONTENT WHERE ([TYPE] = ?0) ORDER BY 药物名称 ASC "
       "params=1"},
      {u"Select * From EH_QORVA_CONTENT where Type=? and 药物名称=?",
       "SELECT * FROM EH_QORVA_CONTENT WHERE (([Type] = ?0) AND ([药物名称] = ?1)) params=2"},
      {u"select [a b],c from [My Table] where a<>'it''s' or not b is null;",
       "SELECT a b,c FROM My Table WHERE (([a] <> 'it's') OR NOT ([b] IS NULL)) params=0"},
      {u"SELECT * FROM t WHERE (a = 1 OR a = 2.5) AND b IS NOT NULL AND c = NULL",
       "SELECT * FROM t WHERE ((([a] = 1) OR ([a] = 2.5)) AND ([b] IS NOT NULL) AND ([c] = NULL))"
       " params=0"},
      {u"SELECT * FROM t WHERE a >= ? AND a < ? AND 'x' = ? ORDER BY a DESC, b",
       "SELECT * FROM t WHERE (([a] >= ?0) AND ([a] < ?1) AND ('x' = ?2)) ORDER BY a DESC, b ASC "
       "params=3"},
      {u"SELECT * FROM t WHERE a != .5e3 -- a comment\n",
       "SELECT * FROM t WHERE ([a] <> .5e3) params=0"},
      // Keywords are case-insensitive; names keep their case.
      {u"sElEcT MixedCase FrOm T oRdEr By MixedCase dEsC",
       "SELECT MixedCase FROM T ORDER BY MixedCase DESC params=0"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, Parse(c.sql)) << Utf16ToUtf8(c.sql);
}

TEST(SqlParser, RejectsWithExactMessages) {
  const Case cases[] = {
      {u"Select TYPE FROMM EH_QORVA_TYPE",
       "Syntax error: near \"FROMM\": syntax error at character 13"},
      {u"", "Syntax error: empty SQL statement"},
      {u"   ", "Syntax error: empty SQL statement"},
      {u"SELECT", "Syntax error: incomplete SQL statement"},
      {u"SELECT * FROM t WHERE", "Syntax error: incomplete SQL statement"},
      {u"SELECT * FROM t WHERE a = 'open",
       "Syntax error: unrecognized token: \"'open\" at character 27"},
      {u"SELECT * FROM [t", "Syntax error: unrecognized token: \"[t\" at character 15"},
      {u"SELECT * FROM t WHERE a # 1", "Syntax error: unrecognized token: \"#\" at character 25"},
      {u"SELECT * FROM t WHERE 12ab = 1",
       "Syntax error: unrecognized token: \"12ab\" at character 23"},
      {u"SELECT * FROM t WHERE a", "Syntax error: incomplete SQL statement"},
      {u"SELECT * FROM t WHERE a = 1 b", "Syntax error: near \"b\": syntax error at character 29"},
      {u"SELECT * FROM t ORDER a", "Syntax error: near \"a\": syntax error at character 23"},
      {u"SELECT a, FROM t", "Syntax error: near \"FROM\": syntax error at character 11"},
      {u"SELECT * FROM t; SELECT * FROM u",
       "Syntax error: near \"SELECT\": syntax error at character 18"},
      {u"SELECT * FROM t WHERE (a = 1", "Syntax error: incomplete SQL statement"},
      {u"SELECT * FROM t WHERE a IS 1", "Syntax error: near \"1\": syntax error at character 28"},
      {u"FROM t", "Syntax error: near \"FROM\": syntax error at character 1"},
      {u"INSERT INTO t VALUES (1)",
       "Read-only: the database is read-only: INSERT statements are not allowed"},
      {u"update t set a = 1",
       "Read-only: the database is read-only: UPDATE statements are not allowed"},
      {u"Delete From t", "Read-only: the database is read-only: DELETE statements are not allowed"},
      {u"CREATE TABLE x (a int)",
       "Read-only: the database is read-only: CREATE statements are not allowed"},
      {u"DROP TABLE t", "Read-only: the database is read-only: DROP statements are not allowed"},
      {u"alter table t add b int",
       "Read-only: the database is read-only: ALTER statements are not allowed"},
      {u"SELECT DISTINCT a FROM t", "Not supported: not supported by this driver: DISTINCT"},
      {u"SELECT TOP 5 a FROM t", "Not supported: not supported by this driver: TOP"},
      {u"SELECT * FROM t WHERE a LIKE 'x%'", "Not supported: not supported by this driver: LIKE"},
      {u"SELECT * FROM t INNER JOIN u ON t.a = u.a",
       "Not supported: not supported by this driver: INNER"},
      {u"SELECT t.a FROM t", "Not supported: not supported by this driver: qualified names"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, Parse(c.sql)) << Utf16ToUtf8(c.sql);
}

TEST(SqlParser, LongInputHasNoFixedLimit) {
  // 100,000 conditions: the AND list is flat, so neither parsing nor freeing
  // recurses per term.
  std::u16string sql = u"SELECT * FROM t WHERE a = 1";
  for (int i = 0; i < 100000; ++i) sql += u" AND a = 1";
  SelectStatement s;
  ASSERT_TRUE(ParseSelect(sql, &s).ok());
  EXPECT_EQ(100001u, s.where->children.size());

  std::u16string long_name(70000, u'名');
  EXPECT_EQ("SELECT " + Utf16ToUtf8(long_name) + " FROM t params=0",
            Parse(u"SELECT " + long_name + u" FROM t"));
}

TEST(SqlParser, DeepNestingIsAnErrorNotACrash) {
  for (const std::u16string& unit : {std::u16string(u"("), std::u16string(u"NOT ")}) {
    std::u16string sql = u"SELECT * FROM t WHERE ";
    for (int i = 0; i < 100000; ++i) sql += unit;
    sql += u"a = 1";
    SelectStatement s;
    Status status = ParseSelect(sql, &s);
    EXPECT_EQ(Status::Code::kSyntaxError, status.code());
    EXPECT_NE(std::string::npos, status.message().find("nested too deeply")) << status.message();
  }
  std::u16string ok = u"SELECT * FROM t WHERE ";
  for (int i = 0; i < 100; ++i) ok += u"(";
  ok += u"a = 1";
  for (int i = 0; i < 100; ++i) ok += u")";
  SelectStatement s;
  EXPECT_TRUE(ParseSelect(ok, &s).ok());
}

TEST(SqlTokenizer, Tokens) {
  struct {
    std::u16string text;
    TokenKind kind;
    size_t length;
  } cases[] = {
      {u"药物名称=?", TokenKind::kIdentifier, 4},
      {u"[a]]", TokenKind::kBracketed, 3},
      {u"'it''s' x", TokenKind::kString, 7},
      {u"12.5e-3)", TokenKind::kNumber, 7},
      {u"<>1", TokenKind::kNe, 2},
      {u"<=1", TokenKind::kLe, 2},
      {u"\t \r\n x", TokenKind::kSpace, 5},
      {u"'", TokenKind::kUnterminated, 1},
      {u"@", TokenKind::kIllegal, 1},
      {u"", TokenKind::kEnd, 0},
  };
  for (const auto& c : cases) {
    TokenKind kind;
    EXPECT_EQ(c.length, NextToken(c.text, 0, &kind)) << Utf16ToUtf8(c.text);
    EXPECT_EQ(c.kind, kind) << Utf16ToUtf8(c.text);
  }
  EXPECT_EQ(u"it's", TokenValue(u"'it''s'", TokenKind::kString));
  EXPECT_EQ(u"a b", TokenValue(u"[a b]", TokenKind::kBracketed));
  EXPECT_EQ(Keyword::kSelect, LookupKeyword(u"sElEcT"));
  EXPECT_EQ(Keyword::kNone, LookupKeyword(u"SELECTS"));
}

}  // namespace
}  // namespace herbal::driver
