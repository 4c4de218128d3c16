// join_bench: a join of two tables on a Long key through our Access ODBC
// driver, against SQLite answering the same join on the same data in
// memory without an index, measured in the same run.
//
//   join_bench [--rows N]... [--runs N]
//
// For each size (default 20,000 and 100,000 rows in each table) it writes an
// Access file with our writer: A(ID Long, NAME Text) with IDs 1..N and
// B(AID Long, V Double) whose AIDs run over A's IDs in a scrambled order,
// and loads the same rows into an in-memory SQLite database. Then, taking
// turns --runs times (default 5), it times
//   select count(*) from A inner join B on A.ID = B.AID
// through the driver on a fresh connection (the file read, its key column
// decoded and indexed: a cold join), the same again on that connection
// (warm), and in SQLite. Prints the medians and the ratios. Not a test:
// it prints figures and exits 0 unless a step fails.
#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/odbc_text.h"
#include "writer/atomic_file.h"
#include "writer/database_builder.h"
#include "writer/table_schema.h"

namespace {

namespace fs = std::filesystem;
using herbal::bench::DiagText;
using herbal::bench::U;
using herbal::bench::W;

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

[[noreturn]] void Die(const std::string& what) {
  std::fprintf(stderr, "join_bench: %s\n", what.c_str());
  std::exit(1);
}

constexpr char kJoin[] = "select count(*) from A inner join B on A.ID = B.AID";

// The AID of row i of B: every ID of A, scrambled.
long Aid(long i, long n) { return (i * 7919) % n + 1; }

class OdbcConnection {
 public:
  explicit OdbcConnection(const std::string& connection_string) {
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
    SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
    std::u16string in = U(connection_string);
    if (!SQL_SUCCEEDED(SQLDriverConnectW(dbc_, nullptr, W(in), SQL_NTS, nullptr, 0, nullptr,
                                         SQL_DRIVER_NOPROMPT))) {
      Die("connect: " + DiagText(SQL_HANDLE_DBC, dbc_));
    }
  }
  ~OdbcConnection() {
    SQLDisconnect(dbc_);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    SQLFreeHandle(SQL_HANDLE_ENV, env_);
  }
  long Count(const char* sql) {
    SQLHSTMT stmt;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt);
    std::u16string text = U(sql);
    if (!SQL_SUCCEEDED(SQLExecDirectW(stmt, W(text), SQL_NTS)) || SQLFetch(stmt) != SQL_SUCCESS) {
      Die(std::string("query: ") + DiagText(SQL_HANDLE_STMT, stmt));
    }
    SQLBIGINT n = 0;
    SQLGetData(stmt, 1, SQL_C_SBIGINT, &n, sizeof n, nullptr);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return static_cast<long>(n);
  }

 private:
  SQLHENV env_ = SQL_NULL_HENV;
  SQLHDBC dbc_ = SQL_NULL_HDBC;
};

long SqliteCount(sqlite3* db) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, kJoin, -1, &stmt, nullptr) != SQLITE_OK ||
      sqlite3_step(stmt) != SQLITE_ROW) {
    Die(std::string("sqlite: ") + sqlite3_errmsg(db));
  }
  const long n = static_cast<long>(sqlite3_column_int64(stmt, 0));
  sqlite3_finalize(stmt);
  return n;
}

void RunSize(long n, int runs, const fs::path& dir) {
  const fs::path mdb = dir / ("join" + std::to_string(n) + ".mdb");
  herbal::writer::CsvTable a, b;
  a.definition.name = "A";
  a.label = "A.csv";
  a.csv = "ID,NAME\n";
  b.definition.name = "B";
  b.label = "B.csv";
  b.csv = "AID,V\n";
  if (!herbal::writer::ParseColumnList("ID Long; NAME Text(20)", &a.definition).ok() ||
      !herbal::writer::ParseColumnList("AID Long; V Double", &b.definition).ok()) {
    Die("bad column list");
  }
  for (long i = 1; i <= n; ++i) {
    a.csv += std::to_string(i);
    a.csv += ",n";
    a.csv += std::to_string(i);
    a.csv += '\n';
  }
  for (long i = 0; i < n; ++i) {
    b.csv += std::to_string(Aid(i, n));
    b.csv += ',';
    b.csv += std::to_string(i);
    b.csv += ".5\n";
  }
  herbal::Status s = herbal::writer::BuildDatabase({a, b}, herbal::writer::DatabaseOptions(),
                                                   mdb.string(), herbal::writer::AtomicFile::Open);
  if (!s.ok()) Die("write: " + s.ToString());

  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  sqlite3_exec(db,
               "create table A(ID integer, NAME text); create table B(AID integer, V real);"
               "begin",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* insert_a = nullptr;
  sqlite3_stmt* insert_b = nullptr;
  sqlite3_prepare_v2(db, "insert into A values(?, ?)", -1, &insert_a, nullptr);
  sqlite3_prepare_v2(db, "insert into B values(?, ?)", -1, &insert_b, nullptr);
  for (long i = 1; i <= n; ++i) {
    std::string name = "n";
    name += std::to_string(i);
    sqlite3_bind_int64(insert_a, 1, i);
    sqlite3_bind_text(insert_a, 2, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(insert_a);
    sqlite3_reset(insert_a);
    sqlite3_bind_int64(insert_b, 1, Aid(i - 1, n));
    sqlite3_bind_double(insert_b, 2, static_cast<double>(i - 1) + 0.5);
    sqlite3_step(insert_b);
    sqlite3_reset(insert_b);
  }
  sqlite3_finalize(insert_a);
  sqlite3_finalize(insert_b);
  sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);

  const std::string cs = "DRIVER={Herbal};DBQ=" + mdb.string();
  std::vector<double> cold, warm, reference;
  for (int run = 0; run < runs; ++run) {
    double t = Now();
    long got = 0;
    {
      OdbcConnection connection(cs);
      got = connection.Count(kJoin);
      cold.push_back(Now() - t);
      t = Now();
      if (connection.Count(kJoin) != got) Die("the warm join differs");
      warm.push_back(Now() - t);
    }
    t = Now();
    const long want = SqliteCount(db);
    reference.push_back(Now() - t);
    if (got != want)
      Die("the driver counts " + std::to_string(got) + ", SQLite " + std::to_string(want));
  }
  sqlite3_close(db);
  const double c = Median(cold), w = Median(warm), r = Median(reference);
  std::printf(
      "%8ld rows: driver cold %8.1f ms, warm %8.1f ms; SQLite in memory %7.1f ms; "
      "ratio cold %.2fx, warm %.2fx (aim <= 3x)\n",
      n, c * 1e3, w * 1e3, r * 1e3, c / r, w / r);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<long> sizes;
  int runs = 5;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--rows" && i + 1 < argc) {
      sizes.push_back(std::atol(argv[++i]));
    } else if (arg == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr, "usage: join_bench [--rows N]... [--runs N]\n");
      return 2;
    }
  }
  if (sizes.empty()) sizes = {20000, 100000};
  const fs::path dir = fs::temp_directory_path() / ("join_bench." + std::to_string(getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "odbcinst.ini") << "[Herbal]\nDriver=" << HERBAL_DRIVER << "\n";
  std::ofstream(dir / "odbc.ini") << "";
  setenv("ODBCSYSINI", dir.c_str(), 1);
  setenv("ODBCINI", (dir / "odbc.ini").c_str(), 1);
  std::printf("join_bench: %s, medians of %d runs, the driver and SQLite taking turns\n", kJoin,
              runs);
  for (long n : sizes) RunSize(n, runs, dir);
  fs::remove_all(dir);
  return 0;
}
