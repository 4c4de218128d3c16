// The tables' lookups: =, IN, IS, ranges and joins on Long, Double,
// Currency, Date/Time and Text columns are answered from the core's column
// indexes (fewer rows offered to SQLite than a scan) and give the same rows
// as a full scan, NULLs and ties included; an index is rebuilt when the file
// changes. The full scan is the same query with `+column`, which SQLite
// never offers to a table.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "driver/core/database.h"
#include "driver/sql/engine/access_table.h"
#include "driver/sql/engine/access_text.h"
#include "testing/fixture_database.h"
#include "testing/temp_dir.h"

namespace herbal::driver::sql {
namespace {

using herbal::testing::FixtureTable;

// 60 rows: every value repeats (ties), every fifth row is NULL throughout.
FixtureTable Values(int rows, int salt) {
  FixtureTable t{"T", "ID Long; D Double; C Currency; W Date/Time; S Text(20)", "ID,D,C,W,S\n"};
  const char* words[] = {"apple", "Banana", "cherry", "APPLE", "date", "Éclair", "fig"};
  for (int i = 0; i < rows; ++i) {
    if (i % 5 == 4) {
      t.csv += ",,,,\n";
      continue;
    }
    const int k = (i * 7 + salt) % 13;
    char line[160];
    std::snprintf(line, sizeof line, "%d,%g,%d.%04d,2020-%02d-%02d %02d:00:00,%s\n", k - 3,
                  k * 0.25 - 1, k * 3, (k * 1234) % 10000, 1 + k % 12, 1 + k % 3, k % 24,
                  words[k % 7]);
    t.csv += line;
  }
  return t;
}

FixtureTable Refs(int rows) {
  FixtureTable t{"U", "TID Long; TS Text(20); TW Date/Time; TD Double", "TID,TS,TW,TD\n"};
  const char* words[] = {"apple", "banana", "Cherry", "éclair", "grape"};
  for (int i = 0; i < rows; ++i) {
    if (i % 9 == 8) {
      t.csv += ",,,\n";
      continue;
    }
    const int k = (i * 5) % 11;
    char line[120];
    std::snprintf(line, sizeof line, "%d,%s,2020-%02d-%02d %02d:00:00,%g\n", k - 2, words[k % 5],
                  1 + k % 12, 1 + k % 3, k % 24, k * 0.25 - 1);
    t.csv += line;
  }
  return t;
}

class AccessTableIndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Write(Values(60, 0));
    OpenOptions options;
    options.path = path_;
    ASSERT_TRUE(Database::Open(options, &file_).ok());
    source_.file = file_.get();
    file_->Tables(&source_.schemas);
    collation_ = &file_->collation();
    ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
    ASSERT_TRUE(RegisterAccessText(db_, &collation_).ok());
    ASSERT_TRUE(RegisterAccessTables(db_, &source_).ok());
    for (size_t i = 0; i < source_.schemas.size(); ++i) {
      ASSERT_EQ(
          sqlite3_exec(db_, CreateTableStatement(source_, i).c_str(), nullptr, nullptr, nullptr),
          SQLITE_OK);
    }
  }
  void TearDown() override { sqlite3_close(db_); }

  void Write(const FixtureTable& values) {
    Status s = herbal::testing::WriteFixtureDatabase(path_, {values, Refs(80)});
    ASSERT_TRUE(s.ok()) << s.ToString();
  }

  // The rows of `sql`, each "a|b", sorted; the rows the tables offered in *offered.
  std::vector<std::string> Rows(const std::string& sql, uint64_t* offered) {
    const uint64_t before = source_.rows_offered;
    std::vector<std::string> rows;
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK)
        << sql << ": " << sqlite3_errmsg(db_);
    while (stmt != nullptr && sqlite3_step(stmt) == SQLITE_ROW) {
      std::string row;
      for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
        const unsigned char* text = sqlite3_column_text(stmt, c);
        if (c > 0) row += '|';
        row += text ? reinterpret_cast<const char*>(text) : "NULL";
      }
      rows.push_back(row);
    }
    sqlite3_finalize(stmt);
    std::sort(rows.begin(), rows.end());
    *offered = source_.rows_offered - before;
    return rows;
  }

  std::string Plan(const std::string& sql) {
    std::string plan;
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db_, ("EXPLAIN QUERY PLAN " + sql).c_str(), -1, &stmt, nullptr);
    while (stmt != nullptr && sqlite3_step(stmt) == SQLITE_ROW) {
      plan += reinterpret_cast<const char*>(sqlite3_column_text(stmt, 3));
      plan += "; ";
    }
    sqlite3_finalize(stmt);
    return plan;
  }

  herbal::testing::TempDir dir_;
  std::string path_ = (dir_.path() / "index.mdb").string();
  std::unique_ptr<Database> file_;
  TableSource source_;
  const Collation* collation_ = nullptr;
  sqlite3* db_ = nullptr;
};

struct Case {
  const char* looked_up;  // a query whose constraints the index answers
  const char* scanned;    // the same query, its column hidden from the table
};

const Case kCases[] = {
    {"SELECT rowid, ID FROM T WHERE ID = 2", "SELECT rowid, ID FROM T WHERE +ID = 2"},
    {"SELECT rowid FROM T WHERE ID = '2'", "SELECT rowid FROM T WHERE +ID = 2"},
    {"SELECT rowid FROM T WHERE ID IN (-3, 0, 4, NULL)",
     "SELECT rowid FROM T WHERE +ID IN (-3, 0, 4, NULL)"},
    {"SELECT rowid FROM T WHERE ID BETWEEN -1 AND 3",
     "SELECT rowid FROM T WHERE +ID BETWEEN -1 AND 3"},
    {"SELECT rowid FROM T WHERE ID > 5 AND ID <= 8",
     "SELECT rowid FROM T WHERE +ID > 5 AND +ID <= 8"},
    {"SELECT rowid FROM T WHERE ID IS NULL", "SELECT rowid FROM T WHERE +ID IS NULL"},
    {"SELECT rowid FROM T WHERE ID IS 1", "SELECT rowid FROM T WHERE +ID IS 1"},
    {"SELECT rowid FROM T WHERE ID = NULL", "SELECT rowid FROM T WHERE +ID = NULL"},
    {"SELECT rowid FROM T WHERE D = 0.5", "SELECT rowid FROM T WHERE +D = 0.5"},
    {"SELECT rowid FROM T WHERE D IN (-1, 0.25, 2)",
     "SELECT rowid FROM T WHERE +D IN (-1, 0.25, 2)"},
    {"SELECT rowid FROM T WHERE D >= 1 AND D < 1.75",
     "SELECT rowid FROM T WHERE +D >= 1 AND +D < 1.75"},
    {"SELECT rowid FROM T WHERE C = 12.4936", "SELECT rowid FROM T WHERE +C = 12.4936"},
    {"SELECT rowid FROM T WHERE C IN (0, 3.1234, 36.8)",
     "SELECT rowid FROM T WHERE +C IN (0, 3.1234, 36.8)"},
    {"SELECT rowid FROM T WHERE C BETWEEN 6 AND 21",
     "SELECT rowid FROM T WHERE +C BETWEEN 6 AND 21"},
    {"SELECT rowid FROM T WHERE W = '2020-03-03 02:00:00'",
     "SELECT rowid FROM T WHERE +W = '2020-03-03 02:00:00'"},
    {"SELECT rowid FROM T WHERE W IN ('2020-01-01 00:00:00', '2020-05-02 04:00:00')",
     "SELECT rowid FROM T WHERE +W IN ('2020-01-01 00:00:00', '2020-05-02 04:00:00')"},
    {"SELECT rowid FROM T WHERE W BETWEEN '2020-02' AND '2020-06'",
     "SELECT rowid FROM T WHERE +W BETWEEN '2020-02' AND '2020-06'"},
    {"SELECT rowid FROM T WHERE S = 'apple'",
     "SELECT rowid FROM T WHERE +S = 'apple' COLLATE ACCESS"},
    {"SELECT rowid FROM T WHERE S IN ('BANANA', 'éclair', 'kiwi')",
     "SELECT rowid FROM T WHERE +S COLLATE ACCESS IN ('BANANA', 'éclair', 'kiwi')"},
    {"SELECT rowid FROM T WHERE S > 'b' AND S <= 'E'",
     "SELECT rowid FROM T WHERE +S > 'b' COLLATE ACCESS AND +S <= 'E' COLLATE ACCESS"},
    {"SELECT rowid FROM T WHERE S IS NULL", "SELECT rowid FROM T WHERE +S IS NULL"},
    {"SELECT T.rowid, U.rowid FROM T JOIN U ON T.ID = U.TID",
     "SELECT T.rowid, U.rowid FROM T JOIN U ON +T.ID = +U.TID"},
    {"SELECT T.rowid, U.rowid FROM T JOIN U ON T.D = U.TD",
     "SELECT T.rowid, U.rowid FROM T JOIN U ON +T.D = +U.TD"},
    {"SELECT T.rowid, U.rowid FROM T JOIN U ON T.W = U.TW",
     "SELECT T.rowid, U.rowid FROM T JOIN U ON +T.W = +U.TW"},
    {"SELECT T.rowid, U.rowid FROM T JOIN U ON T.S = U.TS",
     "SELECT T.rowid, U.rowid FROM T JOIN U ON +T.S = +U.TS COLLATE ACCESS"},
    {"SELECT T.rowid, U.rowid FROM T JOIN U ON T.ID < U.TID AND T.S = 'fig'",
     "SELECT T.rowid, U.rowid FROM T JOIN U ON +T.ID < +U.TID AND +T.S = 'fig' COLLATE ACCESS"},
};

TEST_F(AccessTableIndexTest, LookupsGiveTheRowsOfAFullScanAndReadFewerRows) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.looked_up);
    uint64_t looked_up = 0, scanned = 0;
    std::vector<std::string> expected = Rows(c.scanned, &scanned);
    EXPECT_EQ(Rows(c.looked_up, &looked_up), expected);
    EXPECT_LT(looked_up, scanned);
    EXPECT_NE(Plan(c.looked_up).find("INDEX 0:c"), std::string::npos) << Plan(c.looked_up);
  }
}

TEST_F(AccessTableIndexTest, AJoinLooksUpItsInnerTable) {
  uint64_t offered = 0;
  std::vector<std::string> rows = Rows("SELECT count(*) FROM T JOIN U ON T.ID = U.TID", &offered);
  // One table scanned, the other looked up per row: far from 60 x 80.
  EXPECT_LE(offered, 60u + 80u + 2 * 60u * 80u / 13);
  EXPECT_LT(offered, 60u * 80u / 4);
}

TEST_F(AccessTableIndexTest, AnIndexIsBuiltAnewWhenTheFileChanges) {
  uint64_t offered = 0;
  const std::string query = "SELECT count(*) FROM T WHERE ID = 2 OR S = 'fig'";
  const std::vector<std::string> before = Rows(query, &offered);
  Write(Values(60, 5));
  uint64_t generation = 0;
  ASSERT_TRUE(file_->Refresh(&generation).ok());
  collation_ = &file_->collation();  // the new state's, as the engine's Sync does
  const std::vector<std::string> after = Rows(query, &offered);
  const std::vector<std::string> scanned =
      Rows("SELECT count(*) FROM T WHERE +ID = 2 OR +S = 'fig' COLLATE ACCESS", &offered);
  EXPECT_NE(before, after);
  EXPECT_EQ(after, scanned);
}

}  // namespace
}  // namespace herbal::driver::sql
