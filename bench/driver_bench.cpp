// driver_bench: the program's database work through our Access ODBC driver,
// against references measured in the same run on the same data.
//
//   driver_bench [--categories N] [--herbs N] [--lookups N] [--keep DIR]
//                [--before LIBRARY [--before-label TEXT]] [--runs N]
//
// Generates a database with gen_herbs (default 100 categories, 100,000
// herbs) and an indexed SQLite copy of it, registers the drivers in a private
// ODBC configuration and measures, each driver in a process of its own:
//  1. the tree build from a cold open: connect, the category query, then one
//     herb query per category, as the program runs them;
//  2. one herb's row looked up by its two parameters (median over random
//     herbs);
//  3. the peak memory the driver added to its process.
// The drivers: ours; with --before, an earlier build of ours (bench/
// compare_driver.sh builds one from a commit); SQLite's ODBC driver on the
// indexed copy. The drivers take turns, --runs times (default 5); it prints
// the median and the fastest run of each (a busy machine disturbs the
// fastest least) and their ratios, then mdb-export of both tables and
// mdbtools' ODBC driver (lookups with literals) for scale.
// Our driver goes through unixODBC's wide API, as the program's data-access
// layer does; SQLite's through the 8-bit API in UTF-8. Not a test: it prints
// figures and exits 0 unless a step fails.
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/odbc_text.h"
#include "common/unicode.h"

namespace {

namespace fs = std::filesystem;

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

long PeakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

[[noreturn]] void Die(const std::string& what) {
  std::fprintf(stderr, "driver_bench: %s\n", what.c_str());
  std::exit(1);
}

using herbal::bench::DiagText;
using herbal::bench::U;
using herbal::bench::W;

void Check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle, const char* what) {
  if (!SQL_SUCCEEDED(rc)) Die(std::string(what) + ": " + DiagText(type, handle));
}

class Connection {
 public:
  explicit Connection(const std::string& connection_string) {
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
    SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
    std::u16string in = U(connection_string);
    Check(
        SQLDriverConnectW(dbc_, nullptr, W(in), SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT),
        SQL_HANDLE_DBC, dbc_, connection_string.c_str());
  }
  ~Connection() {
    SQLDisconnect(dbc_);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    SQLFreeHandle(SQL_HANDLE_ENV, env_);
  }
  SQLHSTMT NewStatement() {
    SQLHSTMT stmt;
    Check(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt), SQL_HANDLE_DBC, dbc_, "statement");
    return stmt;
  }

 private:
  SQLHENV env_ = SQL_NULL_HENV;
  SQLHDBC dbc_ = SQL_NULL_HDBC;
};

// A column of the current row as UTF-8 text through the 8-bit API (SQLite's
// driver, whose wide entry points do not take 16-bit SQLWCHAR text).
std::string GetUtf8(SQLHSTMT stmt, SQLUSMALLINT column) {
  std::string value;
  char buffer[4096];
  while (true) {
    SQLLEN indicator = 0;
    SQLRETURN rc = SQLGetData(stmt, column, SQL_C_CHAR, buffer, sizeof buffer, &indicator);
    if (rc == SQL_NO_DATA || indicator == SQL_NULL_DATA) break;
    Check(rc, SQL_HANDLE_STMT, stmt, "SQLGetData");
    value += buffer;
    if (rc == SQL_SUCCESS) break;
  }
  return value;
}

// A column of the current row as text, read in pieces as the program does.
std::u16string GetText(SQLHSTMT stmt, SQLUSMALLINT column) {
  std::u16string value;
  SQLWCHAR buffer[2048];
  while (true) {
    SQLLEN indicator = 0;
    SQLRETURN rc = SQLGetData(stmt, column, SQL_C_WCHAR, buffer, sizeof buffer, &indicator);
    if (rc == SQL_NO_DATA || indicator == SQL_NULL_DATA) break;
    Check(rc, SQL_HANDLE_STMT, stmt, "SQLGetData");
    value += reinterpret_cast<char16_t*>(buffer);
    if (rc == SQL_SUCCESS) break;
  }
  return value;
}

struct Herb {
  std::u16string category, name;
};

// The tree build: "Select TYPE From EH_QORVA_TYPE order by TYPE ", then the
// herb query once per category on one prepared statement; through the 8-bit
// API in UTF-8 when `wide` is false.
std::vector<Herb> BuildTree(Connection& db, bool wide = true) {
  std::vector<Herb> herbs;
  SQLHSTMT categories = db.NewStatement();
  std::u16string sql = u"Select TYPE From EH_QORVA_TYPE order by TYPE ";
  std::string sql8 = herbal::Utf16ToUtf8(sql);
  Check(wide ? SQLExecDirectW(categories, W(sql), SQL_NTS)
             : SQLExecDirect(categories, reinterpret_cast<SQLCHAR*>(sql8.data()), SQL_NTS),
        SQL_HANDLE_STMT, categories, "categories");
  SQLHSTMT herb_query = db.NewStatement();
  std::u16string herb_sql =
      u"Select TYPE,药物名称 From EH_QORVA_CONTENT where TYPE=? order by 药物名称";
  std::string herb_sql8 = herbal::Utf16ToUtf8(herb_sql);
  Check(wide ? SQLPrepareW(herb_query, W(herb_sql), SQL_NTS)
             : SQLPrepare(herb_query, reinterpret_cast<SQLCHAR*>(herb_sql8.data()), SQL_NTS),
        SQL_HANDLE_STMT, herb_query, "prepare");
  std::u16string category;
  std::string category8;
  SQLLEN length = 0;
  while (SQLFetch(categories) == SQL_SUCCESS) {
    if (wide) {
      category = GetText(categories, 1);
      length = static_cast<SQLLEN>(category.size() * 2);
      Check(SQLBindParameter(herb_query, 1, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 255, 0,
                             W(category), length, &length),
            SQL_HANDLE_STMT, herb_query, "bind");
    } else {
      category8 = GetUtf8(categories, 1);
      category = U(category8);
      length = SQL_NTS;
      Check(SQLBindParameter(herb_query, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 255, 0,
                             category8.data(), 0, &length),
            SQL_HANDLE_STMT, herb_query, "bind");
    }
    Check(SQLExecute(herb_query), SQL_HANDLE_STMT, herb_query, "herbs");
    while (SQLFetch(herb_query) == SQL_SUCCESS) {
      herbs.push_back({category, wide ? GetText(herb_query, 2) : U(GetUtf8(herb_query, 2))});
    }
    SQLFreeStmt(herb_query, SQL_CLOSE);
  }
  SQLFreeHandle(SQL_HANDLE_STMT, herb_query);
  SQLFreeHandle(SQL_HANDLE_STMT, categories);
  return herbs;
}

// Reads every column of the first row, as the detail view does.
size_t ReadFirstRow(SQLHSTMT stmt, bool wide = true) {
  SQLSMALLINT columns = 0;
  SQLNumResultCols(stmt, &columns);
  size_t chars = 0;
  if (SQLFetch(stmt) == SQL_SUCCESS) {
    for (SQLUSMALLINT c = 1; c <= columns; ++c) {
      chars += wide ? GetText(stmt, c).size() : GetUtf8(stmt, c).size();
    }
  }
  SQLFreeStmt(stmt, SQL_CLOSE);
  return chars;
}

// Median seconds of one lookup with two bound parameters.
double LookupWithParameters(Connection& db, const std::vector<Herb>& sample) {
  SQLHSTMT stmt = db.NewStatement();
  std::u16string sql = u"Select * From EH_QORVA_CONTENT where Type=? and 药物名称=?";
  Check(SQLPrepareW(stmt, W(sql), SQL_NTS), SQL_HANDLE_STMT, stmt, "prepare lookup");
  std::vector<double> times;
  for (const Herb& herb : sample) {
    std::u16string a = herb.category, b = herb.name;
    SQLLEN la = static_cast<SQLLEN>(a.size() * 2), lb = static_cast<SQLLEN>(b.size() * 2);
    double start = Now();
    SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 255, 0, W(a), la, &la);
    SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 255, 0, W(b), lb, &lb);
    Check(SQLExecute(stmt), SQL_HANDLE_STMT, stmt, "lookup");
    if (ReadFirstRow(stmt) == 0) Die("lookup found nothing");
    times.push_back(Now() - start);
  }
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  return Median(times);
}

// The same through the 8-bit API, text in UTF-8.
double LookupWithUtf8Parameters(Connection& db, const std::vector<Herb>& sample) {
  SQLHSTMT stmt = db.NewStatement();
  std::string sql = "Select * From EH_QORVA_CONTENT where Type=? and 药物名称=?";
  Check(SQLPrepare(stmt, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS), SQL_HANDLE_STMT, stmt,
        "prepare lookup");
  std::vector<double> times;
  for (const Herb& herb : sample) {
    std::string a = herbal::Utf16ToUtf8(herb.category), b = herbal::Utf16ToUtf8(herb.name);
    SQLLEN la = SQL_NTS, lb = SQL_NTS;
    double start = Now();
    SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 255, 0, a.data(), 0, &la);
    SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 255, 0, b.data(), 0, &lb);
    Check(SQLExecute(stmt), SQL_HANDLE_STMT, stmt, "lookup");
    if (ReadFirstRow(stmt, false) == 0) Die("lookup found nothing");
    times.push_back(Now() - start);
  }
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  return Median(times);
}

std::u16string Literal(const std::u16string& s) {
  std::u16string out = u"'";
  for (char16_t c : s) {
    out += c;
    if (c == u'\'') out += u'\'';
  }
  return out + u"'";
}

double LookupWithLiterals(Connection& db, const std::vector<Herb>& sample) {
  SQLHSTMT stmt = db.NewStatement();
  std::vector<double> times;
  for (const Herb& herb : sample) {
    // mdbtools' SQL takes names outside ASCII only in brackets.
    std::u16string sql = u"Select * From EH_QORVA_CONTENT where [TYPE]=" + Literal(herb.category) +
                         u" and [药物名称]=" + Literal(herb.name);
    double start = Now();
    Check(SQLExecDirectW(stmt, W(sql), SQL_NTS), SQL_HANDLE_STMT, stmt, "literal lookup");
    if (ReadFirstRow(stmt) == 0) Die("literal lookup found nothing");
    times.push_back(Now() - start);
  }
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  return Median(times);
}

int Shell(const std::string& command) {
  int rc = std::system(command.c_str());
  if (rc != 0) Die("failed: " + command);
  return rc;
}

double TimeShell(const std::string& command, int runs) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    double start = Now();
    Shell(command);
    times.push_back(Now() - start);
  }
  return Median(times);
}

std::string Quote(const std::string& s) { return "'" + s + "'"; }

// What one driver did, measured in a process of its own.
struct Figures {
  double open_s = 0, tree_s = 0, lookup_s = 0;
  double peak_mb = 0;
  size_t herbs = 0;
};

// Runs `work` in a child process and returns what it wrote back; the peak
// memory is the child's, less what it held before connecting.
Figures Measure(const std::function<Figures()>& work) {
  int fds[2];
  if (pipe(fds) != 0) Die("pipe");
  std::fflush(stdout);
  pid_t child = fork();
  if (child < 0) Die("fork");
  if (child == 0) {
    close(fds[0]);
    const long before = PeakRssKb();
    Figures f = work();
    f.peak_mb = static_cast<double>(PeakRssKb() - before) / 1024;
    if (write(fds[1], &f, sizeof f) != static_cast<ssize_t>(sizeof f)) _exit(2);
    _exit(0);
  }
  close(fds[1]);
  Figures f;
  ssize_t got = read(fds[0], &f, sizeof f);
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (got != static_cast<ssize_t>(sizeof f) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    Die("a measuring process failed");
  }
  return f;
}

// The program's work on one driver: a cold open and the tree build, then
// the lookups of `sample` (taken from this tree when empty).
Figures ProgramWork(const std::string& connection_string, bool wide, std::vector<Herb> sample,
                    int lookups) {
  Figures f;
  double start = Now();
  Connection db(connection_string);
  f.open_s = Now() - start;
  start = Now();
  std::vector<Herb> tree = BuildTree(db, wide);
  f.tree_s = Now() - start;
  f.herbs = tree.size();
  if (sample.empty()) {
    std::mt19937 random(42);
    for (int i = 0; i < lookups && !tree.empty(); ++i)
      sample.push_back(tree[random() % tree.size()]);
  }
  f.lookup_s = wide ? LookupWithParameters(db, sample) : LookupWithUtf8Parameters(db, sample);
  return f;
}

// The sample the other drivers look up: the same random herbs.
std::vector<Herb> Sample(const std::string& connection_string, int lookups) {
  Connection db(connection_string);
  std::vector<Herb> tree = BuildTree(db);
  std::vector<Herb> sample;
  std::mt19937 random(42);
  for (int i = 0; i < lookups && !tree.empty(); ++i) sample.push_back(tree[random() % tree.size()]);
  return sample;
}

}  // namespace

int main(int argc, char** argv) {
  int categories = 100, herbs = 100000, lookups = 1000, reference_lookups = 30, runs = 5;
  std::string keep, before, before_label = "before";
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string flag = argv[i];
    if (flag == "--categories")
      categories = std::atoi(argv[i + 1]);
    else if (flag == "--herbs")
      herbs = std::atoi(argv[i + 1]);
    else if (flag == "--lookups")
      lookups = std::atoi(argv[i + 1]);
    else if (flag == "--keep")
      keep = argv[i + 1];
    else if (flag == "--before")
      before = argv[i + 1];
    else if (flag == "--before-label")
      before_label = argv[i + 1];
    else if (flag == "--runs")
      runs = std::max(1, std::atoi(argv[i + 1]));
    else
      Die("unknown option " + flag);
  }
  const fs::path dir =
      keep.empty() ? fs::temp_directory_path() / ("driver_bench." + std::to_string(getpid()))
                   : fs::path(keep);
  fs::create_directories(dir);
  const fs::path mdb = dir / "herbs.mdb";
  const fs::path sqlite = dir / "herbs.sqlite";

  if (!fs::exists(mdb)) {
    Shell(Quote(HERBAL_GEN_HERBS) + " " + std::to_string(categories) + " " + std::to_string(herbs) +
          " " + Quote(mdb.string()) + " > /dev/null");
  }
  if (!fs::exists(sqlite)) {
    const std::string m = Quote(mdb.string()), s = Quote(sqlite.string());
    Shell("mdb-schema " + m + " sqlite 2>/dev/null | sqlite3 " + s);
    Shell("(echo 'BEGIN;'; mdb-export -I sqlite -S 500 " + m +
          " EH_QORVA_TYPE; mdb-export -I sqlite -S 500 " + m +
          " EH_QORVA_CONTENT; echo 'COMMIT;') | sqlite3 " + s);
    Shell("sqlite3 " + s + " 'CREATE INDEX herb_lookup ON EH_QORVA_CONTENT(TYPE, 药物名称);'");
  }
  const double file_mb = static_cast<double>(fs::file_size(mdb)) / (1 << 20);

  // A private ODBC configuration with the drivers.
  {
    std::ofstream ini(dir / "odbcinst.ini");
    ini << "[Herbal]\nDriver=" << HERBAL_DRIVER << "\n\n"
        << "[MDBTools]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/libmdbodbcW.so\n\n"
        << "[SQLite3]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so\n";
    if (!before.empty()) ini << "\n[HerbalBefore]\nDriver=" << before << "\n";
  }
  std::ofstream(dir / "odbc.ini") << "";
  setenv("ODBCSYSINI", dir.c_str(), 1);
  setenv("ODBCINI", (dir / "odbc.ini").c_str(), 1);

  std::printf("database: %d categories, %d herbs, %.1f MB\n", categories, herbs, file_mb);
  const std::string ours_cs = "DRIVER={Herbal};DBQ=" + mdb.string();
  const std::string sqlite_cs = "DRIVER={SQLite3};Database=" + sqlite.string();
  const std::vector<Herb> sample = Sample(ours_cs, lookups);

  struct Driver {
    std::string label;
    std::function<Figures()> work;
    std::vector<Figures> runs;
  };
  std::vector<Driver> drivers;
  drivers.push_back({"ours", [&] { return ProgramWork(ours_cs, true, sample, lookups); }, {}});
  if (!before.empty()) {
    const std::string before_cs = "DRIVER={HerbalBefore};DBQ=" + mdb.string();
    drivers.push_back({before_label,
                       [&, before_cs] { return ProgramWork(before_cs, true, sample, lookups); },
                       {}});
  }
  drivers.push_back({"SQLite ODBC, indexed copy",
                     [&] { return ProgramWork(sqlite_cs, false, sample, lookups); },
                     {}});
  for (int run = 0; run < runs; ++run) {
    for (Driver& d : drivers) d.runs.push_back(Measure(d.work));
  }
  auto tree = [](const Figures& f) { return f.open_s + f.tree_s; };
  auto median = [](std::vector<double> v) { return Median(std::move(v)); };
  auto best = [](std::vector<double> v) { return *std::min_element(v.begin(), v.end()); };
  struct Summary {
    double tree_median, tree_best, lookup_median, lookup_best, peak_mb;
    size_t herbs;
  };
  std::vector<Summary> summary;
  std::printf("\n%-28s %14s %14s %14s %8s\n", "driver (median / fastest)", "open+tree s",
              "lookup ms", "herbs", "peak MB");
  for (const Driver& d : drivers) {
    std::vector<double> t, l, m;
    for (const Figures& f : d.runs) {
      t.push_back(tree(f));
      l.push_back(f.lookup_s * 1e3);
      m.push_back(f.peak_mb);
    }
    Summary s{median(t), best(t), median(l), best(l), median(m), d.runs.front().herbs};
    summary.push_back(s);
    std::printf("%-28s %6.3f/%6.3f %6.3f/%6.3f %14zu %8.1f\n", d.label.c_str(), s.tree_median,
                s.tree_best, s.lookup_median, s.lookup_best, s.herbs, s.peak_mb);
  }
  const Summary& ours = summary.front();
  const Summary& reference = summary.back();
  std::printf("\nratios (ours / reference), median and fastest runs:\n");
  std::printf("  tree build from a cold open vs SQLite ODBC: %.2fx, %.2fx (aim <= 1.0x)\n",
              ours.tree_median / reference.tree_median, ours.tree_best / reference.tree_best);
  std::printf("  lookup by two parameters vs SQLite ODBC:    %.2fx, %.2fx (aim <= 2.0x)\n",
              ours.lookup_median / reference.lookup_median,
              ours.lookup_best / reference.lookup_best);
  std::printf("  peak memory vs the file's size:             %.2fx (aim <= 0.5x)\n",
              ours.peak_mb / file_mb);
  if (!before.empty()) {
    const Summary& old = summary[1];
    std::printf("  vs %s: tree build %.2fx, %.2fx; lookup %.2fx, %.2fx; peak memory %.2fx\n",
                before_label.c_str(), ours.tree_median / old.tree_median,
                ours.tree_best / old.tree_best, ours.lookup_median / old.lookup_median,
                ours.lookup_best / old.lookup_best, ours.peak_mb / old.peak_mb);
  }

  std::printf("\nfor scale:\n");
  const double export_s =
      TimeShell("mdb-export " + Quote(mdb.string()) + " EH_QORVA_TYPE > /dev/null && mdb-export " +
                    Quote(mdb.string()) + " EH_QORVA_CONTENT > /dev/null",
                3);
  std::printf("  mdb-export of both tables: %.3f s; our tree build is %.2fx of it\n", export_s,
              ours.tree_median / export_s);
  std::vector<Herb> small_sample(
      sample.begin(), sample.begin() + std::min<size_t>(sample.size(), reference_lookups));
  {
    Connection mdbtools("DRIVER={MDBTools};DBQ=" + mdb.string());
    double t = LookupWithLiterals(mdbtools, small_sample);
    std::printf(
        "  mdbtools ODBC lookup with literals, median of %zu: %.3f ms; ours is %.1fx faster\n",
        small_sample.size(), t * 1e3, t / (ours.lookup_median / 1e3));
  }
  if (keep.empty()) fs::remove_all(dir);
  return 0;
}
