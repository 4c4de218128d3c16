// Saved queries built from MSysQueries rows: the call of a parameter query
// binds its arguments where the query names its parameters (never inside
// text), and a query on a query brings both as common table expressions in
// the order they need.
#include "driver/sql/engine/saved_queries.h"

#include <gtest/gtest.h>

namespace herbal::driver::sql {
namespace {

SavedQuery Select(std::u16string name, std::u16string from, std::u16string where,
                  std::vector<std::u16string> parameters = {}) {
  SavedQuery q{std::move(name), {{1, 1, u"", u"", u""}}};
  for (const std::u16string& p : parameters) q.rows.push_back({2, 4, p, u"", u""});
  q.rows.push_back({5, 0, from, u"", u""});
  q.rows.push_back({6, 0, u"", u"", u"a"});
  if (!where.empty()) q.rows.push_back({8, 0, u"", u"", where});
  return q;
}

TEST(SavedQueries, CallsBindArgumentsToTheNamedParameters) {
  SavedQueries saved;
  saved.Load({Select(u"ByCount", u"T", u"a >= [Min Count] AND b <> '[Min Count]' AND c < Top",
                     {u"Min Count", u"Top"})});
  const struct {
    std::string call;
    Status::Code code;
    std::string sql;
  } cases[] = {
      {"{call ByCount(?, 7)}", Status::Code::kOk,
       "SELECT a\r\nFROM T\r\nWHERE a >= (?) AND b <> '[Min Count]' AND c < (7)"},
      {" { CALL [ByCount] ( 'x', (1 + 2) ) } ", Status::Code::kOk,
       "SELECT a\r\nFROM T\r\nWHERE a >= ('x') AND b <> '[Min Count]' AND c < ((1 + 2))"},
      {"{call ByCount(?)}", Status::Code::kInvalidArgument, ""},
      {"{call ByCount(?, )}", Status::Code::kInvalidArgument, ""},
      {"{call Other}", Status::Code::kUnknownTable, ""},
      {"{call ByCount(?, ?)", Status::Code::kSyntaxError, ""},
  };
  for (const auto& c : cases) {
    bool is_call = false;
    std::string sql;
    Status s = saved.Call(c.call, &is_call, &sql);
    EXPECT_TRUE(is_call) << c.call;
    EXPECT_EQ(c.code, s.code()) << c.call << ": " << s.ToString();
    if (s.ok()) {
      EXPECT_EQ(c.sql, sql) << c.call;
    }
  }
  bool is_call = true;
  std::string sql;
  EXPECT_TRUE(saved.Call("SELECT 1", &is_call, &sql).ok());
  EXPECT_FALSE(is_call);
  // A parameter query is no view.
  EXPECT_EQ(Status::Code::kUnknownTable, saved.Unavailable(u"bycount").code());
}

TEST(SavedQueries, AQueryOnAQueryBringsBoth) {
  SavedQueries saved;
  saved.Load({Select(u"Outer", u"Base", u""), Select(u"Base", u"T", u"a > 1"),
              Select(u"Unused", u"T", u"")});
  // The query named, after the one it reads; the unused one left out.
  std::string sql = saved.Expand("SELECT * FROM \"outer\"");
  EXPECT_EQ(0u, sql.find("WITH \"Base\" AS (SELECT")) << sql;
  EXPECT_NE(std::string::npos, sql.find("), \"Outer\" AS (SELECT")) << sql;
  EXPECT_EQ(std::string::npos, sql.find("Unused")) << sql;
  EXPECT_NE(std::string::npos, sql.find(") SELECT * FROM \"outer\"")) << sql;
  // A statement's own WITH goes on after them.
  sql = saved.Expand("WITH x AS (SELECT 1) SELECT * FROM x, Base");
  EXPECT_EQ(0u, sql.find("WITH \"Base\" AS (SELECT")) << sql;
  EXPECT_NE(std::string::npos, sql.find("), x AS (SELECT 1) SELECT * FROM x, Base")) << sql;
  EXPECT_EQ("SELECT * FROM T", saved.Expand("SELECT * FROM T"));
}

}  // namespace
}  // namespace herbal::driver::sql
