#include "driver/sql/dialect/access_dialect.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/call_control.h"
#include "driver/sql/functions/access_functions.h"

namespace herbal::driver::sql {
namespace {

struct TextCase {
  const char* access;
  const char* sqlite;
};

// What the translation writes: the statement's tree, written again for
// SQLite (one blank between words, no comments, parentheses only where
// SQLite's binding differs from the tree's).
const TextCase kTextCases[] = {
    // SQLite's own SQL passes through.
    {"SELECT a, b FROM t1 WHERE a > 1 ORDER BY 2 DESC",
     "SELECT a, b FROM t1 WHERE a > 1 ORDER BY 2 DESC"},
    {"select  count(*) /* all */ from t -- rows\n", "SELECT count(*) AS Expr1000 FROM t"},
    {"SELECT CASE WHEN a<b THEN 'x' ELSE NULL END FROM t",
     "SELECT CASE WHEN a < b THEN 'x' ELSE NULL END AS Expr1000 FROM t"},
    {"SELECT a FROM t WHERE EXISTS(SELECT 1 FROM u WHERE u.x=t.a) AND b NOT BETWEEN 1 AND 2",
     "SELECT a FROM t WHERE EXISTS (SELECT 1 FROM u WHERE u.x = t.a) AND b NOT BETWEEN 1 AND 2"},
    {"SELECT x'0A', 1e3, .5, 0x1F, a||b, a%b, a<<1, CAST(a AS TEXT) FROM t",
     "SELECT x'0A' AS Expr1000, 1e3 AS Expr1001, .5 AS Expr1002, 0x1F AS Expr1003, a || b AS "
     "Expr1004, a % b AS Expr1005, a << 1 AS Expr1006, CAST(a AS TEXT) AS Expr1007 FROM t"},
    {"SELECT sum(a) OVER (PARTITION BY b ORDER BY c ROWS BETWEEN UNBOUNDED PRECEDING AND "
     "CURRENT ROW) FROM t",
     "SELECT sum(a) OVER (PARTITION BY b ORDER BY c ROWS BETWEEN UNBOUNDED PRECEDING AND CURRENT "
     "ROW) AS Expr1000 FROM t"},
    {"WITH r(n) AS (SELECT 1 UNION ALL SELECT n+1 FROM r WHERE n<3) SELECT n FROM r",
     "WITH r(n) AS (SELECT 1 UNION ALL SELECT access_add(n, 1) FROM r WHERE n < 3) SELECT n FROM "
     "r"},
    {"SELECT 药物名称 FROM EH_QORVA_CONTENT WHERE 类别 = ?",
     "SELECT 药物名称 FROM EH_QORVA_CONTENT WHERE 类别 = ?"},
    // Names and text.
    {"SELECT [药物 名称], `a b`, t.[x\"y] FROM [My Table] AS t",
     "SELECT \"药物 名称\", \"a b\", t.\"x\"\"y\" FROM \"My Table\" AS t"},
    {"SELECT t!a, [t]![b] FROM t", "SELECT t.a, t.b FROM t"},
    {"SELECT \"it's\", \"say \"\"hi\"\"\", 'it''s' FROM t",
     "SELECT 'it''s' AS Expr1000, 'say \"hi\"' AS Expr1001, 'it''s' AS Expr1002 FROM t"},
    {"SELECT a AS \"Total\", b AS [a b] FROM t", "SELECT a AS Total, b AS \"a b\" FROM t"},
    {"SELECT a, [t].*, [order].* FROM t", "SELECT a, t.*, \"order\".* FROM t"},
    // Constants.
    {"SELECT True, False, Yes, No, a-True FROM t WHERE b = TRUE",
     "SELECT (-1) AS Expr1000, 0 AS Expr1001, (-1) AS Expr1002, 0 AS Expr1003, a - (-1) AS "
     "Expr1004 FROM t WHERE b = (-1)"},
    {"SELECT #1/2/2020#, #2020-01-02 10:30#, #10:30 PM# FROM t",
     "SELECT '2020-01-02 00:00:00' AS Expr1000, '2020-01-02 10:30:00' AS Expr1001, '1899-12-30 "
     "22:30:00' AS Expr1002 FROM t"},
    // Operators, bound as Access binds them.
    {"SELECT a & b FROM t", "SELECT access_concat(a, b) AS Expr1000 FROM t"},
    {"SELECT 'x' & 1+2 & y FROM t",
     "SELECT access_concat(access_concat('x', 1 + 2), y) AS Expr1000 FROM t"},
    {"SELECT a & b = c FROM t", "SELECT -(access_concat(a, b) = c) AS Expr1000 FROM t"},
    {"SELECT a Mod 3, a MOD b*2, 7 \\ 2, 2^3^2, -2^2 FROM t",
     "SELECT access_mod(a, 3) AS Expr1000, access_mod(a, b * 2) AS Expr1001, access_intdiv(7, 2) "
     "AS Expr1002, access_power(access_power(2, 3), 2) AS Expr1003, -access_power(2, 2) AS "
     "Expr1004 FROM t"},
    {"SELECT a + b Mod c \\ d FROM t",
     "SELECT access_add(a, access_mod(b, access_intdiv(c, d))) AS Expr1000 FROM t"},
    {"SELECT a & /* c */ b FROM t", "SELECT access_concat(a, b) AS Expr1000 FROM t"},
    {"SELECT a = b < c, (a - b) - c, a - (b - c), -(a + b), NOT a = b FROM t",
     "SELECT -(-(a = b) < c) AS Expr1000, (a - b) - c AS Expr1001, a - (b - c) AS Expr1002, "
     "-access_add(a, b) AS Expr1003, -(NOT a = b) AS Expr1004 FROM t"},
    {"SELECT (a & b) || c, Mod(7, 2) FROM t",
     "SELECT access_concat(a, b) || c AS Expr1000, Mod(7, 2) AS Expr1001 FROM t"},
    {"SELECT a FROM t WHERE a ALIKE 'x%' AND b NOT ALIKE 'y_'",
     "SELECT a FROM t WHERE a REGEXP 'x%' AND b NOT REGEXP 'y_'"},
    {"SELECT a FROM t WHERE a LIKE 'x!%' ESCAPE '!' OR a LIKE 'y\\%' {escape '\\'}",
     "SELECT a FROM t WHERE a LIKE 'x!%' ESCAPE '!' OR a LIKE 'y\\%' ESCAPE '\\'"},
    // Functions whose names are SQLite keywords are quoted.
    {"SELECT Left(a, 2), RIGHT(a, 1), IsNull(a), Replace(a, 'x', 'y') FROM t LEFT JOIN u ON 1",
     "SELECT \"Left\"(a, 2) AS Expr1000, \"RIGHT\"(a, 1) AS Expr1001, \"IsNull\"(a) AS Expr1002, "
     "\"Replace\"(a, 'x', 'y') AS Expr1003 FROM t LEFT JOIN u ON 1"},
    // IIf, Switch and Nz evaluate only what they return.
    {"SELECT IIf(b = 0, 0, a \\ b), iif(x, 'y', \"n\") FROM t",
     "SELECT CASE WHEN b = 0 THEN 0 ELSE access_intdiv(a, b) END AS Expr1000, CASE WHEN "
     "access_truth(x, 'IIf') THEN 'y' ELSE 'n' END AS Expr1001 FROM t"},
    {"SELECT Switch(a < 0, 'neg', a = 0, 'zero'), Nz(b), NZ(b, 0) FROM t",
     "SELECT CASE WHEN a < 0 THEN 'neg' WHEN a = 0 THEN 'zero' END AS Expr1000, coalesce(b, '') AS "
     "Expr1001, coalesce(b, 0) AS Expr1002 FROM t"},
    // Comparisons with ALL, ANY and SOME.
    {"SELECT a FROM t WHERE a > ALL (SELECT b FROM u)",
     "SELECT a FROM t WHERE CASE WHEN EXISTS (WITH \"__rows\"(\"__value\") AS (SELECT b FROM u) "
     "SELECT 1 FROM \"__rows\" WHERE ((a) > \"__value\") IS 0) THEN 0 WHEN EXISTS (WITH "
     "\"__rows\"(\"__value\") AS (SELECT b FROM u) SELECT 1 FROM \"__rows\" WHERE ((a) > "
     "\"__value\") IS NULL) THEN NULL ELSE 1 END"},
    // DISTINCTROW over one table means nothing to Access.
    {"SELECT DISTINCTROW a FROM t", "SELECT a FROM t"},
    {"SELECT DISTINCTROW a FROM (SELECT a FROM t, u)", "SELECT a FROM (SELECT a FROM t, u)"},
    // TOP.
    {"SELECT TOP 5 a FROM t", "SELECT a FROM t LIMIT 5"},
    {"SELECT DISTINCT TOP 5 a FROM t WHERE b = ?", "SELECT DISTINCT a FROM t WHERE b = ?1 LIMIT 5"},
    {"SELECT TOP 2 a, b AS x FROM t WHERE c = ? ORDER BY x DESC, 1",
     "SELECT a, b AS x FROM t WHERE c = ?1 ORDER BY x DESC, 1 LIMIT (SELECT count(*) FROM (SELECT "
     "rank() OVER (ORDER BY \"__top_key1\" DESC, \"__top_key2\") AS \"__top_rank\" FROM (SELECT a, "
     "b AS x, b AS \"__top_key1\", a AS \"__top_key2\" FROM t WHERE c = ?1)) WHERE \"__top_rank\" "
     "<= 2)"},
    {"SELECT TOP 10 PERCENT a FROM t",
     "SELECT a FROM t LIMIT (SELECT CAST(x AS INTEGER) + (x > CAST(x AS INTEGER)) FROM (SELECT "
     "count(*) * 10 / 100.0 AS x FROM (SELECT a FROM t)))"},
    {"SELECT a FROM t WHERE a IN (SELECT TOP 1 b FROM u)",
     "SELECT a FROM t WHERE a IN (SELECT b FROM u LIMIT 1)"},
    {"SELECT TOP 1 a FROM t UNION SELECT TOP 2 b FROM u ORDER BY 1",
     "SELECT * FROM (SELECT a FROM t LIMIT 1) UNION SELECT * FROM (SELECT b FROM u LIMIT 2) ORDER "
     "BY 1"},
    {"SELECT ?, ? FROM t WHERE a IN (SELECT TOP 1 b FROM u WHERE c = ?)",
     "SELECT ?1 AS Expr1000, ?2 AS Expr1001 FROM t WHERE a IN (SELECT b FROM u WHERE c = ?3 LIMIT "
     "1)"},
    // PARAMETERS: the declared names are parameters, in the order declared.
    {"PARAMETERS [Lowest] Long, [Name] Text (255); SELECT a FROM t WHERE b = [name] AND a > "
     "[LOWEST] AND c = ?",
     "SELECT a FROM t WHERE b = ?2 AND a > ?1 AND c = ?3"},
    // TRANSFORM ... PIVOT ... IN: one aggregate column per value.
    {"TRANSFORM Sum(a) SELECT b FROM t GROUP BY b PIVOT c IN ('x', 2, Null)",
     "SELECT b, Sum(CASE WHEN c = 'x' THEN a END) AS \"x\", Sum(CASE WHEN c = 2 THEN a END) AS "
     "\"2\", Sum(CASE WHEN c IS NULL THEN a END) AS \"<>\" FROM t GROUP BY b"},
    {"TRANSFORM Count(*) SELECT b, Max(d) AS m FROM t WHERE e > 1 GROUP BY b PIVOT c IN (1)",
     "SELECT b, Max(d) AS m, Count(CASE WHEN c = 1 THEN 1 END) AS \"1\" FROM t WHERE e > 1 GROUP "
     "BY b"},
    // Access's operators where SQLite's differ.
    {"SELECT a / b, a + b, 'a' + 'b', 1 + 2, a Xor b, NOT a, a Imp b FROM t "
     "WHERE a And b Or NOT c = 1",
     "SELECT access_divide(a, b) AS Expr1000, access_add(a, b) AS Expr1001, access_add('a', 'b') "
     "AS Expr1002, 1 + 2 AS Expr1003, access_xor(a, b) AS Expr1004, access_not(a) AS Expr1005, "
     "access_imp(a, b) AS Expr1006 FROM t WHERE (access_or(access_and(a, b), -(NOT c = 1)) <> 0)"},
    // ODBC escapes.
    {"SELECT {fn UCASE(a)}, {fn LENGTH(a)}, {fn CONCAT(a, 'x')}, {fn LEFT(a, 1)} FROM t",
     "SELECT ucase(a) AS Expr1000, odbc_length(a) AS Expr1001, access_concat(a, 'x') AS Expr1002, "
     "\"left\"(a, 1) AS Expr1003 FROM t"},
    {"SELECT {fn CURDATE()}, {fn NOW()}, {fn PI()}, {fn CURRENT_DATE}, {fn USER()} FROM t",
     "SELECT date() AS Expr1000, now() AS Expr1001, pi() AS Expr1002, date() AS Expr1003, "
     "odbc_user() AS Expr1004 FROM t"},
    {"SELECT {fn EXTRACT(YEAR FROM d)}, {fn POSITION('a' IN b)} FROM t",
     "SELECT year(d) AS Expr1000, odbc_locate('a', b) AS Expr1001 FROM t"},
    {"SELECT {fn TIMESTAMPADD(SQL_TSI_DAY, 1, d)}, {fn TIMESTAMPDIFF(SQL_TSI_MONTH, d, e)} FROM t",
     "SELECT dateadd('d', 1, d) AS Expr1000, datediff('m', d, e) AS Expr1001 FROM t"},
    {"SELECT {fn CONVERT(a, SQL_INTEGER)}, {fn CONVERT(b, SQL_VARCHAR)} FROM t",
     "SELECT clng(a) AS Expr1000, cstr(b) AS Expr1001 FROM t"},
    {"SELECT {fn abs(-1)}, {fn sqlite_version()} FROM t",
     "SELECT abs(-1) AS Expr1000, sqlite_version() AS Expr1001 FROM t"},
    {"SELECT a FROM t WHERE d > {d '2020-01-02'} AND d < {ts '2020-01-03 10:00:00'} AND e = {t "
     "'10:11:12'}",
     "SELECT a FROM t WHERE d > '2020-01-02 00:00:00' AND d < '2020-01-03 10:00:00' AND e = "
     "'1899-12-30 10:11:12'"},
    {"SELECT t.a FROM {oj t LEFT OUTER JOIN u ON t.a = u.a}",
     "SELECT t.a FROM t LEFT OUTER JOIN u ON t.a = u.a"},
};

TEST(AccessDialectTest, Translation) {
  for (const TextCase& c : kTextCases) {
    std::string out = "unchanged";
    Status status = TranslateAccessSql(c.access, &out);
    ASSERT_TRUE(status.ok()) << c.access << "\n" << status.ToString();
    EXPECT_EQ(c.sqlite, out) << c.access;
  }
}

struct ErrorCase {
  const char* access;
  Status::Code code;
  const char* message;
};

const ErrorCase kErrorCases[] = {
    {"", Status::Code::kSyntaxError, "empty SQL statement"},
    {"  -- nothing\n", Status::Code::kSyntaxError, "empty SQL statement"},
    {"SELECT 'abc FROM t", Status::Code::kSyntaxError,
     "unrecognized token: \"'abc FROM t\" at character 8"},
    {"SELECT [abc FROM t", Status::Code::kSyntaxError,
     "unrecognized token: \"[abc FROM t\" at character 8"},
    {"SELECT 药 FROM t WHERE #1/2/2020", Status::Code::kSyntaxError,
     "unrecognized token: \"#1/2/2020\" at character 23"},
    {"SELECT #13/13/2020# FROM t", Status::Code::kSyntaxError,
     "invalid date literal \"#13/13/2020#\" (Access reads #m/d/yyyy#, #yyyy-mm-dd# or a time such "
     "as #10:30:00 PM#) at character 8"},
    {"SELECT a FROM t WHERE (a = 1", Status::Code::kSyntaxError,
     "incomplete SQL statement: the \"(\" at character 23 is not closed"},
    {"SELECT a) FROM t", Status::Code::kSyntaxError, "near \")\": syntax error at character 9"},
    {"SELECT & a FROM t", Status::Code::kSyntaxError, "near \"&\": syntax error at character 8"},
    {"SELECT a & FROM t", Status::Code::kSyntaxError,
     "near \"FROM\": syntax error at character 12"},
    {"SELECT a &", Status::Code::kSyntaxError, "incomplete SQL statement"},
    {"SELECT TOP a FROM t", Status::Code::kSyntaxError,
     "near \"a\": TOP must be followed by a number of rows at character 12"},
    {"SELECT TOP 0 a FROM t", Status::Code::kSyntaxError,
     "near \"0\": TOP takes a whole number of rows from 1 to 10^18 at character 12"},
    {"SELECT TOP 2.5 a FROM t", Status::Code::kSyntaxError,
     "near \"2.5\": TOP takes a whole number of rows from 1 to 10^18 at character 12"},
    {"SELECT TOP 101 PERCENT a FROM t", Status::Code::kSyntaxError,
     "near \"101\": TOP ... PERCENT takes a number above 0 and at most 100 at character 12"},
    {"SELECT TOP 1 a FROM t LIMIT 2", Status::Code::kNotSupported,
     "not supported by this driver: TOP and LIMIT in one SELECT"},
    {"SELECT TOP 1 * FROM t ORDER BY 2", Status::Code::kNotSupported,
     "not supported by this driver: TOP with ORDER BY a column number after *; name the column "
     "instead"},
    {"SELECT a FROM t WHERE a IN (SELECT TOP 1 * FROM u ORDER BY b)", Status::Code::kNotSupported,
     "not supported by this driver: TOP with ORDER BY or PERCENT and * in a subquery; name the "
     "columns instead"},
    {"SELECT DISTINCTROW a FROM t, u", Status::Code::kNotSupported,
     "not supported by this driver: DISTINCTROW over more than one table"},
    {"SELECT DISTINCTROW a FROM t INNER JOIN u ON t.x = u.x", Status::Code::kNotSupported,
     "not supported by this driver: DISTINCTROW over more than one table"},
    {"SELECT * INTO copy FROM t", Status::Code::kReadOnly,
     "the database is read-only: SELECT ... INTO statements are not allowed"},
    {"{call p(1)}", Status::Code::kNotSupported,
     "not supported by this driver: procedure calls ({call ...}) at character 1"},
    {"{? = call p(1)}", Status::Code::kNotSupported,
     "not supported by this driver: procedure calls ({call ...}) at character 1"},
    {"SELECT {x 1} FROM t", Status::Code::kSyntaxError,
     "unknown ODBC escape {x ...} at character 8"},
    {"SELECT {d '1/2/2020'} FROM t", Status::Code::kSyntaxError,
     "invalid {D ...} value \"'1/2/2020'\" (ODBC writes 'yyyy-mm-dd') at character 11"},
    {"SELECT {fn UCASE(a) FROM t", Status::Code::kSyntaxError,
     "near \"FROM\": syntax error at character 21"},
    {"SELECT {fn UCASE(a)", Status::Code::kSyntaxError,
     "incomplete SQL statement: the \"{\" at character 8 is not closed"},
    {"SELECT {fn EXTRACT(WEEK FROM d)} FROM t", Status::Code::kSyntaxError,
     "near \"WEEK\": EXTRACT takes YEAR, MONTH, DAY, HOUR, MINUTE or SECOND at character 20"},
    {"SELECT {fn TIMESTAMPADD(SQL_TSI_FRAC_SECOND, 1, d)} FROM t", Status::Code::kNotSupported,
     "not supported by this driver: SQL_TSI_FRAC_SECOND (Access keeps whole seconds) at character "
     "25"},
    {"SELECT {fn CONVERT(a, SQL_GUID)} FROM t", Status::Code::kNotSupported,
     "not supported by this driver: CONVERT to SQL_GUID at character 23"},
    {"SELECT a FROM t WHERE a LIKE 'x' {escape '!' ", Status::Code::kSyntaxError,
     "incomplete SQL statement"},
    {"SELECT CASE WHEN a THEN b FROM t", Status::Code::kSyntaxError,
     "near \"FROM\": CASE without END at character 27"},
    {"SELECT CASE WHEN a THEN b", Status::Code::kSyntaxError,
     "incomplete SQL statement: CASE without END"},
    {"SELECT IIf(a, b) FROM t", Status::Code::kInvalidArgument,
     "IIf: wrong number of arguments (IIf takes 3, Switch pairs of a condition and a value, Nz 1 "
     "or 2)"},
    {"SELECT \xff FROM t", Status::Code::kInvalidArgument,
     "the SQL text is not valid UTF-8 (byte 8)"},
    // Positions count UTF-16 code units, as the driver's other messages: the
    // character outside the BMP counts two.
    {"SELECT '𠀀', ) FROM t", Status::Code::kSyntaxError,
     "near \")\": syntax error at character 14"},
};

TEST(AccessDialectTest, ErrorsNameTheTokenAndItsPosition) {
  for (const ErrorCase& c : kErrorCases) {
    std::string out = "unchanged";
    Status status = TranslateAccessSql(c.access, &out);
    EXPECT_EQ(c.code, status.code()) << c.access << "\n" << status.ToString();
    EXPECT_EQ(c.message, status.message()) << c.access;
    EXPECT_EQ("unchanged", out) << c.access;
  }
}

TEST(AccessDialectTest, DeepNestingIsRefusedNotOverflowed) {
  std::string sql = "SELECT " + std::string(5000, '(') + "1" + std::string(5000, ')');
  std::string out;
  Status status = TranslateAccessSql(sql, &out);
  EXPECT_EQ(Status::Code::kSyntaxError, status.code());
  EXPECT_NE(std::string::npos, status.message().find("nested too deeply")) << status.ToString();
  // Each TOP repeats its SELECT; nested ones would double the text at each
  // level. The translation stops at 64 times the statement (or 1 MB).
  std::string nested = "SELECT TOP 1 a FROM t ORDER BY a";
  for (int i = 0; i < 30; ++i) nested = "SELECT TOP 1 a FROM (" + nested + ") ORDER BY a";
  status = TranslateAccessSql(nested, &out);
  EXPECT_EQ(Status::Code::kNotSupported, status.code()) << status.ToString();
  EXPECT_NE(std::string::npos, status.message().find("exceeds 1048576 bytes")) << status.ToString();
  std::string unary = "SELECT ";
  for (int i = 0; i < 5000; ++i) unary += "- ";
  unary += "1";
  EXPECT_EQ(Status::Code::kSyntaxError, TranslateAccessSql(unary, &out).code());
}

TEST(AccessDialectTest, ACancelledCallStopsTheTranslation) {
  std::string sql = "SELECT a";
  for (int i = 0; i < 20000; ++i) sql += " & a";
  CallControl control;
  control.Begin(0);
  control.Cancel();
  CallScope scope(&control);
  std::string out = "unchanged";
  EXPECT_EQ(Status::Code::kTimeout, TranslateAccessSql(sql, &out).code());
  EXPECT_EQ("unchanged", out);
  EXPECT_EQ(CallControl::Reason::kCancel, control.StopReason());
}

// ---- What the translated SQL does, on SQLite with the Access functions ----

class Database {
 public:
  Database() {
    EXPECT_EQ(SQLITE_OK, sqlite3_open(":memory:", &db_));
    EXPECT_TRUE(RegisterAccessFunctions(db_).ok());
    Exec(
        "CREATE TABLE t(id INTEGER, name TEXT, score INTEGER);"
        "INSERT INTO t VALUES (1,'a',90),(2,'b',80),(3,'c',80),(4,'d',70),(5,'e',NULL),"
        "(6,'f',60),(7,'g',50),(8,'h',50),(9,'i',40),(10,'j',30);"
        "CREATE TABLE u(id INTEGER, t_id INTEGER);"
        "INSERT INTO u VALUES (1,1),(2,1),(3,2);");
  }
  ~Database() { sqlite3_close(db_); }

  void Exec(const char* sql) {
    char* error = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_exec(db_, sql, nullptr, nullptr, &error)) << error;
  }

  // The rows of an Access query, each as its values joined by '|', after
  // binding `parameters` as text to ?1, ?2 ...
  std::vector<std::string> Query(const std::string& access,
                                 const std::vector<std::string>& parameters = {}) {
    std::string sql;
    Status status = TranslateAccessSql(access, &sql);
    EXPECT_TRUE(status.ok()) << status.ToString();
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(SQLITE_OK, sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr))
        << sqlite3_errmsg(db_) << "\n"
        << sql;
    std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> guard(stmt, sqlite3_finalize);
    EXPECT_EQ(static_cast<int>(parameters.size()), sqlite3_bind_parameter_count(stmt)) << sql;
    for (size_t i = 0; i < parameters.size(); ++i) {
      sqlite3_bind_text(stmt, static_cast<int>(i + 1), parameters[i].c_str(), -1, SQLITE_TRANSIENT);
    }
    std::vector<std::string> rows;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      std::string row;
      for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
        if (i) row += "|";
        const unsigned char* text = sqlite3_column_text(stmt, i);
        row += text ? reinterpret_cast<const char*>(text) : "NULL";
      }
      rows.push_back(row);
    }
    EXPECT_EQ(SQLITE_DONE, rc) << sqlite3_errmsg(db_) << "\n" << sql;
    return rows;
  }

 private:
  sqlite3* db_ = nullptr;
};

using Rows = std::vector<std::string>;

TEST(AccessDialectTest, TopKeepsTheRowsThatTieWithTheLast) {
  Database db;
  // The 2nd and 3rd scores tie: Access returns both for TOP 2.
  EXPECT_EQ((Rows{"a", "b", "c"}), db.Query("SELECT TOP 2 name FROM t ORDER BY score DESC"));
  EXPECT_EQ((Rows{"a"}), db.Query("SELECT TOP 1 name FROM t ORDER BY score DESC"));
  Rows by_alias = db.Query("SELECT TOP 2 name, score AS s FROM t ORDER BY s DESC");
  std::sort(by_alias.begin(), by_alias.end());
  EXPECT_EQ((Rows{"a|90", "b|80", "c|80"}), by_alias);
  EXPECT_EQ((Rows{"a", "b"}), db.Query("SELECT TOP 2 name FROM t ORDER BY score DESC, name"));
  EXPECT_EQ((Rows{"90", "80"}), db.Query("SELECT DISTINCT TOP 2 score FROM t ORDER BY 1 DESC"));
  // NULL sorts first and ties with nothing else.
  EXPECT_EQ((Rows{"e|NULL"}), db.Query("SELECT TOP 1 name, score FROM t ORDER BY score"));
  EXPECT_EQ((Rows{"j", "i"}),
            db.Query("SELECT TOP 2 name FROM t WHERE score > ? ORDER BY score", {"0"}));
  EXPECT_EQ(10u, db.Query("SELECT TOP 100 id FROM t").size());
  EXPECT_EQ(3u, db.Query("SELECT TOP 3 id FROM t").size());
}

TEST(AccessDialectTest, TopPercentRoundsUp) {
  Database db;
  EXPECT_EQ(1u, db.Query("SELECT TOP 10 PERCENT id FROM t").size());
  EXPECT_EQ(2u, db.Query("SELECT TOP 11 PERCENT id FROM t").size());
  EXPECT_EQ(10u, db.Query("SELECT TOP 100 PERCENT id FROM t").size());
  EXPECT_EQ(1u, db.Query("SELECT TOP 0.5 PERCENT id FROM t").size());
  // 30% of the 9 rows with a score is 2.7, so 3 rows; the 3rd ties with the 4th.
  Rows rows = db.Query("SELECT TOP 30 PERCENT name FROM t WHERE score IS NOT NULL ORDER BY score");
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ((Rows{"g", "h", "i", "j"}), rows);
  EXPECT_EQ((Rows{"j", "i", "h"}),
            db.Query("SELECT TOP 30 PERCENT name FROM t WHERE score IS NOT NULL ORDER BY score, 1 "
                     "DESC"));
  EXPECT_EQ((Rows{"a", "b", "c"}),
            db.Query("SELECT TOP 20 PERCENT name FROM t WHERE id < ? ORDER BY score DESC", {"99"}));
}

TEST(AccessDialectTest, TopInUnionMembersAndSubqueries) {
  Database db;
  EXPECT_EQ(
      (Rows{"1", "2", "10"}),
      db.Query("SELECT TOP 1 id FROM t ORDER BY id DESC UNION SELECT TOP 2 id FROM u ORDER BY "
               "1"));
  EXPECT_EQ((Rows{"a"}),
            db.Query("SELECT name FROM t WHERE id IN (SELECT TOP 2 t_id FROM u) ORDER BY 1"));
  EXPECT_EQ((Rows{"a", "b"}),
            db.Query("SELECT name FROM t WHERE id IN (SELECT TOP 2 t_id FROM u ORDER BY id DESC) "
                     "ORDER BY 1"));
}

TEST(AccessDialectTest, AllAnyAndSomeAsSqlDefinesThem) {
  Database db;
  // u.t_id holds 1, 1, 2.
  EXPECT_EQ((Rows{"3", "4"}),
            db.Query("SELECT id FROM t WHERE id > ALL (SELECT t_id FROM u) AND id < 5 ORDER BY 1"));
  EXPECT_EQ((Rows{"2", "3"}),
            db.Query("SELECT id FROM t WHERE id > ANY (SELECT t_id FROM u) AND id < ? ORDER BY 1",
                     {"4"}));
  EXPECT_EQ((Rows{"1", "2"}),
            db.Query("SELECT id FROM t WHERE id = SOME (SELECT t_id FROM u) ORDER BY 1"));
  // Over no rows ALL holds and ANY does not; a Null makes the answer Null.
  // True is -1, as every truth value in Access.
  EXPECT_EQ(
      (Rows{"-1|0"}),
      db.Query("SELECT 1 > ALL (SELECT id FROM t WHERE 0), 1 > ANY (SELECT id FROM t WHERE 0)"));
  EXPECT_EQ((Rows{"NULL|-1|NULL"}),
            db.Query("SELECT 100 > ALL (SELECT score FROM t), 100 > ANY (SELECT score FROM t), "
                     "10 > ANY (SELECT score FROM t)"));
  EXPECT_EQ((Rows{"0"}), db.Query("SELECT 50 > ALL (SELECT score FROM t)"));
}

TEST(AccessDialectTest, TopInSubqueriesThatReferToTheOuterQuery) {
  Database db;
  db.Exec(
      "CREATE TABLE o(c INTEGER, amount INTEGER);"
      "INSERT INTO o VALUES (1, 5), (1, 9), (1, 9), (2, 3), (2, 4), (3, 1);");
  // Each customer's largest orders, ties kept; the subquery refers to t.
  EXPECT_EQ(
      (Rows{"1|9|2", "2|4|1", "3|1|1"}),
      db.Query("SELECT id, (SELECT TOP 1 amount FROM o WHERE o.c = t.id ORDER BY amount DESC), "
               "(SELECT count(*) FROM o AS p WHERE p.c = t.id AND p.amount IN (SELECT TOP 1 "
               "amount FROM o WHERE o.c = t.id ORDER BY amount DESC)) FROM t WHERE id <= 3 "
               "ORDER BY id"));
  EXPECT_EQ((Rows{"1|1", "2|1", "3|1"}),  // a third of 3 and of 2 rows, rounded up: 1
            db.Query("SELECT id, (SELECT count(*) FROM o WHERE o.c = t.id AND o.amount IN (SELECT "
                     "TOP 33 PERCENT amount FROM o AS p WHERE p.c = t.id ORDER BY amount)) FROM t "
                     "WHERE id <= ? ORDER BY id",
                     {"3"}));
  // In a table of FROM and in WITH the columns keep their names.
  EXPECT_EQ((Rows{"b", "c"}),
            db.Query("WITH best AS (SELECT TOP 2 name, score AS s FROM t WHERE id > 1 ORDER BY "
                     "score DESC) SELECT name FROM best ORDER BY s, name"));
  EXPECT_EQ((Rows{"b|80", "c|80"}),
            db.Query("SELECT x.name, x.score FROM (SELECT TOP 1 t.name, score FROM t WHERE id > 1 "
                     "ORDER BY score DESC) AS x ORDER BY 1"));
}

TEST(AccessDialectTest, DistinctrowOverOneTableKeepsEveryRow) {
  Database db;
  EXPECT_EQ(10u, db.Query("SELECT DISTINCTROW score FROM t").size());
  EXPECT_EQ(8u, db.Query("SELECT DISTINCT score FROM t").size());
}

TEST(AccessDialectTest, OperatorsGiveAccessResults) {
  Database db;
  EXPECT_EQ((Rows{"a1|1"}), db.Query("SELECT name & id, Null & id FROM t WHERE id = 1"));
  EXPECT_EQ((Rows{"x3"}), db.Query("SELECT 'x' & 1 + 2"));
  EXPECT_EQ((Rows{"NULL"}), db.Query("SELECT Null & Null"));
  EXPECT_EQ((Rows{"1|-1|3|-3|9.0|-4.0|0.5"}),
            db.Query("SELECT 10 Mod 3, -10 Mod 3, 10 \\ 3, -10 \\ 3, 3^2, -2^2, 2^-1"));
  // Mod and \ round their operands to whole numbers first, halves to even.
  EXPECT_EQ((Rows{"0|2"}), db.Query("SELECT 10.5 Mod 2, 4.5 \\ 2"));
  EXPECT_EQ((Rows{"-1|0|1"}), db.Query("SELECT True, False, 1 - No"));
  EXPECT_EQ((Rows{"-1"}), db.Query("SELECT #1/2/2020# = '2020-01-02 00:00:00'"));
  // Only the branch taken is evaluated: no division by zero.
  EXPECT_EQ((Rows{"0|x"}), db.Query("SELECT IIf(0 = 0, 0, 1 \\ 0), Switch(1, 'x', 1, 1 Mod 0)"));
  EXPECT_EQ((Rows{"|5"}), db.Query("SELECT Nz(Null), Nz(Null, 5)"));
}

}  // namespace
}  // namespace herbal::driver::sql
