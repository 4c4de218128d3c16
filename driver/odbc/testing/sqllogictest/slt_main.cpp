// sqllogictest through our ODBC driver: runs the data statements of each
// script in an in-memory SQLite database, writes its tables into an Access
// file with our writer, runs each query through the driver manager and our
// driver, and compares the results as sqllogictest does.
//
//   sqllogictest --driver LIB [--reference] [--engine NAME] [--min-pass PERCENT]
//                [--max-query-ms MS] [--verbose] FILE...
//
// With --reference, LIB is SQLite's own ODBC driver (libsqlite3odbc.so) and
// the script's database is saved as an SQLite file that it reads instead:
// the same queries and checks, for comparing times.
//
// Prints, per file and in total, the queries that passed, failed and were
// skipped and the time spent in queries (execute and fetch, as the client
// sees it; the slowest named), then each kind of failure with its count and
// a first example. With --max-query-ms a query that takes longer fails.
// Exits 0 when the share of queries passed is at least --min-pass (default
// 0), 1 when it is lower or a script cannot be read, 2 for bad usage, and 77
// (skipped) when a script file is missing, unless CI=true, where that is 1.
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "driver/odbc/testing/odbc_test_client.h"
#include "driver/odbc/testing/sqllogictest/slt_database.h"
#include "driver/odbc/testing/sqllogictest/slt_results.h"
#include "driver/odbc/testing/sqllogictest/slt_script.h"
#include "testing/fixture_database.h"
#include "testing/herbal_fixture.h"
#include "testing/odbc_sandbox.h"

namespace herbal::sqllogictest {
namespace {

using herbal::odbc::testing::Api;
using herbal::odbc::testing::OdbcTestClient;
using herbal::odbc::testing::QueryResult;

constexpr int kSkipped = 77;
constexpr char kReferenceDriverName[] = "SQLite3 (reference)";

struct Options {
  std::string driver;
  std::string engine = "sqlite";
  double min_pass = 0;
  double max_query_ms = 0;  // 0: no limit
  bool reference = false;
  bool verbose = false;
  std::vector<std::string> files;
};

struct Failure {
  std::string kind;
  std::string where;  // file:line
  std::string sql;
  std::string detail;
};

struct Tally {
  int queries = 0, passed = 0, skipped = 0, statements = 0, statements_failed = 0;
  double query_ms = 0, slowest_ms = 0;
  std::string slowest;  // file:line
  void Time(double ms, const std::string& where) {
    query_ms += ms;
    if (ms > slowest_ms) {
      slowest_ms = ms;
      slowest = where;
    }
  }
  void Add(const Tally& t) {
    query_ms += t.query_ms;
    if (t.slowest_ms > slowest_ms) {
      slowest_ms = t.slowest_ms;
      slowest = t.slowest;
    }
    queries += t.queries;
    passed += t.passed;
    skipped += t.skipped;
    statements += t.statements;
    statements_failed += t.statements_failed;
  }
};

// A message with its particulars (quoted tokens, numbers) blanked out, so
// that failures of one kind fall together.
std::string KindOfMessage(const std::string& message) {
  std::string out;
  bool quoted = false;
  for (size_t i = 0; i < message.size(); ++i) {
    char c = message[i];
    if (c == '"') {
      if (!quoted) out += "\"…\"";
      quoted = !quoted;
      continue;
    }
    if (quoted) continue;
    if (c >= '0' && c <= '9') {
      if (out.empty() || out.back() != '#') out += '#';
      continue;
    }
    out += c;
  }
  // The driver manager's prefix says nothing about the kind.
  const std::string prefix = "[herbal]";
  size_t at = out.find(prefix);
  if (at != std::string::npos) out.erase(0, at + prefix.size());
  return out;
}

std::string OneLine(std::string s) {
  for (char& c : s) {
    if (c == '\n') c = ' ';
  }
  return s;
}

class Runner {
 public:
  explicit Runner(const Options& options) : options_(options) {
    const std::string driver = std::filesystem::absolute(options.driver).string();
    if (options.reference) {
      sandbox_.AddDriver(kReferenceDriverName, driver);
      database_ = (sandbox_.directory() / "sqllogictest.sqlite").string();
    } else {
      sandbox_.AddDriver(herbal::testing::kAccessDriverName, driver, driver);
      database_ = (sandbox_.directory() / "sqllogictest.mdb").string();
    }
  }

  // Runs one script; returns false when it could not be read.
  bool RunFile(const std::string& path, Tally* tally) {
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
      std::fprintf(stderr, "sqllogictest: cannot read %s\n", path.c_str());
      return false;
    }
    const std::string label = std::filesystem::path(path).filename().string();
    std::vector<Record> records;
    Status parsed = ParseScript(text, label, &records);
    if (!parsed.ok()) {
      std::fprintf(stderr, "sqllogictest: %s\n", parsed.message().c_str());
      return false;
    }
    ScriptDatabase data;
    client_.reset();
    bool dirty = true;
    std::map<std::string, std::string> label_hashes;
    Tally t;
    for (const Record& r : records) {
      if (r.kind == Record::Kind::kHalt && Applies(r, options_.engine)) break;
      if (r.kind != Record::Kind::kStatement && r.kind != Record::Kind::kQuery) continue;
      const std::string where = label + ":" + std::to_string(r.line);
      if (!Applies(r, options_.engine)) {
        if (r.kind == Record::Kind::kQuery) ++t.skipped;
        continue;
      }
      if (r.kind == Record::Kind::kStatement) {
        ++t.statements;
        Status s = data.Execute(r.sql);
        if (s.ok() == r.expect_error) {
          ++t.statements_failed;
          Fail({"statement " + std::string(r.expect_error ? "succeeded" : "failed"), where, r.sql,
                s.message()});
        }
        dirty = true;
        continue;
      }
      ++t.queries;
      if (dirty) {
        Status written = WriteDatabase(&data);
        if (!written.ok()) {
          Fail({"data not written: " + KindOfMessage(written.message()), where, r.sql,
                written.message()});
          continue;
        }
        dirty = false;
      }
      if (RunQuery(r, where, &label_hashes, &t)) ++t.passed;
    }
    Print(label, t);
    tally->Add(t);
    return true;
  }

  void PrintFailures() const {
    std::map<std::string, std::vector<const Failure*>> kinds;
    for (const Failure& f : failures_) kinds[f.kind].push_back(&f);
    std::vector<std::pair<std::string, std::vector<const Failure*>>> sorted(kinds.begin(),
                                                                            kinds.end());
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
      return a.second.size() > b.second.size();
    });
    if (!sorted.empty()) std::printf("failing kinds:\n");
    for (const auto& [kind, list] : sorted) {
      const Failure& first = *list.front();
      std::printf("%6zu  %s\n        e.g. %s: %s\n", list.size(), kind.c_str(), first.where.c_str(),
                  OneLine(first.sql).c_str());
      if (!first.detail.empty()) std::printf("        %s\n", OneLine(first.detail).c_str());
    }
  }

 private:
  void Fail(Failure f) {
    if (options_.verbose) {
      std::printf("FAIL %s: %s\n  %s\n  %s\n", f.where.c_str(), f.kind.c_str(),
                  OneLine(f.sql).c_str(), f.detail.c_str());
    }
    failures_.push_back(std::move(f));
  }

  Status WriteDatabase(ScriptDatabase* data) {
    client_.reset();  // the driver lets go of the old file first
    std::string connection;
    if (options_.reference) {
      std::error_code ignored;
      std::filesystem::remove(database_, ignored);
      HERBAL_RETURN_IF_ERROR(data->SaveTo(database_));
      connection = "DRIVER={" + std::string(kReferenceDriverName) + "};Database=" + database_;
    } else {
      std::vector<herbal::testing::FixtureTable> tables;
      HERBAL_RETURN_IF_ERROR(data->ExportTables(&tables));
      HERBAL_RETURN_IF_ERROR(herbal::testing::WriteFixtureDatabase(database_, tables));
      connection =
          "DRIVER={" + std::string(herbal::testing::kAccessDriverName) + "};DBQ=" + database_;
    }
    client_ = std::make_unique<OdbcTestClient>();
    herbal::odbc::testing::Diag diag;
    if (!SQL_SUCCEEDED(client_->Connect(connection, Api::kWide, &diag))) {
      client_.reset();
      return Status::IOError("cannot connect: " + diag.sqlstate + " " + diag.message);
    }
    return Status::OK();
  }

  bool RunQuery(const Record& r, const std::string& where,
                std::map<std::string, std::string>* label_hashes, Tally* tally) {
    const auto start = std::chrono::steady_clock::now();
    QueryResult result = client_->Query(r.sql, {}, Api::kWide);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    tally->Time(ms, where);
    if (options_.max_query_ms > 0 && ms > options_.max_query_ms) {
      Fail({"slower than the limit", where, r.sql, std::to_string(ms) + " ms"});
      return false;
    }
    if (!SQL_SUCCEEDED(result.rc)) {
      Fail({"error " + result.diag.sqlstate + ":" + KindOfMessage(result.diag.message), where,
            r.sql, result.diag.message});
      return false;
    }
    if (result.columns.size() != r.types.size()) {
      Fail({"wrong number of columns", where, r.sql,
            std::to_string(result.columns.size()) + " columns, " + std::to_string(r.types.size()) +
                " expected"});
      return false;
    }
    std::vector<std::string> values;
    for (const auto& row : result.rows) {
      for (size_t i = 0; i < row.size(); ++i) values.push_back(FormatValue(r.types[i], row[i]));
    }
    SortValues(r.sort, r.types.size(), &values);
    if (!Matches(r, values)) {
      const size_t expected = r.hashed ? r.hashed_count : r.values.size();
      std::string detail =
          std::to_string(values.size()) + " values (" + std::to_string(expected) + " expected)";
      if (!r.hashed) {
        detail += ": got";
        for (size_t i = 0; i < values.size() && i < 12; ++i) detail += " " + values[i];
      }
      Fail({values.size() == expected ? "wrong values" : "wrong number of values", where, r.sql,
            detail});
      return false;
    }
    if (!r.label.empty()) {
      std::string hash = HashValues(values);
      auto [it, inserted] = label_hashes->emplace(r.label, hash);
      if (!inserted && it->second != hash) {
        Fail({"result differs from an earlier query labelled alike", where, r.sql, r.label});
        return false;
      }
    }
    return true;
  }

  static void Print(const std::string& label, const Tally& t) {
    const int ran = t.queries;
    std::printf(
        "%s: %d queries, %d passed (%.1f%%), %d failed, %d skipped; %d statements, %d "
        "failed\n",
        label.c_str(), ran, t.passed, ran ? 100.0 * t.passed / ran : 100.0, ran - t.passed,
        t.skipped, t.statements, t.statements_failed);
    PrintTime(label, t);
  }

 public:
  static void PrintTime(const std::string& label, const Tally& t) {
    std::printf("%s: query time %.1f ms, slowest %.1f ms (%s)\n", label.c_str(), t.query_ms,
                t.slowest_ms, t.slowest.empty() ? "-" : t.slowest.c_str());
  }

 private:
  const Options& options_;
  herbal::testing::OdbcSandbox sandbox_;
  std::string database_;
  std::unique_ptr<OdbcTestClient> client_;
  std::vector<Failure> failures_;
};

int Usage() {
  std::fprintf(stderr,
               "usage: sqllogictest --driver LIB [--reference] [--engine NAME] "
               "[--min-pass PERCENT] [--max-query-ms MS] [--verbose] FILE...\n");
  return 2;
}

int Main(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--driver" && i + 1 < argc) {
      options.driver = argv[++i];
    } else if (a == "--engine" && i + 1 < argc) {
      options.engine = argv[++i];
    } else if (a == "--min-pass" && i + 1 < argc) {
      char* end = nullptr;
      options.min_pass = std::strtod(argv[++i], &end);
      if (*end != '\0' || options.min_pass < 0 || options.min_pass > 100) return Usage();
    } else if (a == "--max-query-ms" && i + 1 < argc) {
      char* end = nullptr;
      options.max_query_ms = std::strtod(argv[++i], &end);
      if (*end != '\0' || options.max_query_ms < 0) return Usage();
    } else if (a == "--reference") {
      options.reference = true;
    } else if (a == "--verbose") {
      options.verbose = true;
    } else if (!a.empty() && a[0] == '-') {
      return Usage();
    } else {
      options.files.push_back(a);
    }
  }
  if (options.driver.empty() || options.files.empty()) return Usage();
  for (const std::string& f : options.files) {
    if (!std::filesystem::exists(f)) {
      const char* ci = std::getenv("CI");
      bool under_ci = ci != nullptr && std::strcmp(ci, "true") == 0;
      std::fprintf(stderr, "sqllogictest: %s: no such file%s\n", f.c_str(),
                   under_ci ? " (CI=true: the scripts are required)" : "; skipped");
      return under_ci ? 1 : kSkipped;
    }
  }
  Runner runner(options);
  Tally total;
  bool ok = true;
  for (const std::string& f : options.files) ok = runner.RunFile(f, &total) && ok;
  runner.PrintFailures();
  const double rate = total.queries ? 100.0 * total.passed / total.queries : 100.0;
  std::printf("total: %d queries, %d passed (%.2f%%), %d failed, %d skipped\n", total.queries,
              total.passed, rate, total.queries - total.passed, total.skipped);
  Runner::PrintTime("total", total);
  if (!ok) return 1;
  if (rate < options.min_pass) {
    std::printf("below the required %.2f%% of queries passed\n", options.min_pass);
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace herbal::sqllogictest

int main(int argc, char** argv) { return herbal::sqllogictest::Main(argc, argv); }
