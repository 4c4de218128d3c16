// replaced_database_run: threads connecting and querying through our ODBC
// driver (unixODBC's wide API, as the program does) while another thread
// replaces the database by rename every millisecond, between two valid
// versions or between a valid version and a damaged file.
//
//   replaced_database_run [--seconds N] [--threads N] [--damage none|catalog|cut|page]
//
// Defaults: 600 seconds, 8 threads, no damage (two valid versions). Each
// thread connects, runs the category query, the herb query for three
// categories and two herb lookups, and disconnects, over and over. Every
// result must be that query's result on one of the two versions (computed
// beforehand on each file alone), or, with a damaged file, the driver's
// "damaged Access file" / "not an Access file" error. A thread that makes no
// progress for 60 seconds is a hang: the run stops there with exit code 3.
// Prints the counts, the errors, the slowest query and the query rate against
// a reference run of 10 seconds without replacements in the same process.
// Not a test: exit code 0 when every result was one of the two versions and
// nothing hung, 1 otherwise.
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bench/odbc_text.h"
#include "common/unicode.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

[[noreturn]] void Die(const std::string& what) {
  std::fprintf(stderr, "replaced_database_run: %s\n", what.c_str());
  std::exit(1);
}

using herbal::bench::DiagText;
using herbal::bench::U;
using herbal::bench::W;

// A query's outcome: its rows as text ("a\x1fb\x1e..."), or "error: " and
// the diagnostic.
struct Outcome {
  bool ok = false;
  std::string text;
};

std::u16string GetText(SQLHSTMT stmt, SQLUSMALLINT column, bool* failed) {
  std::u16string value;
  SQLWCHAR buffer[2048];
  while (true) {
    SQLLEN indicator = 0;
    SQLRETURN rc = SQLGetData(stmt, column, SQL_C_WCHAR, buffer, sizeof buffer, &indicator);
    if (rc == SQL_NO_DATA || indicator == SQL_NULL_DATA) break;
    if (!SQL_SUCCEEDED(rc)) {
      *failed = true;
      break;
    }
    value += reinterpret_cast<char16_t*>(buffer);
    if (rc == SQL_SUCCESS) break;
  }
  return value;
}

class Connection {
 public:
  Connection() {
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
    SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
  }
  ~Connection() {
    if (connected_) SQLDisconnect(dbc_);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    SQLFreeHandle(SQL_HANDLE_ENV, env_);
  }
  Outcome Connect(const std::string& connection_string) {
    std::u16string in = U(connection_string);
    SQLRETURN rc =
        SQLDriverConnectW(dbc_, nullptr, W(in), SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    connected_ = SQL_SUCCEEDED(rc);
    return connected_ ? Outcome{true, ""} : Outcome{false, DiagText(SQL_HANDLE_DBC, dbc_)};
  }
  // Runs `sql` with text parameters and reads every row.
  Outcome Query(const std::u16string& sql, std::vector<std::u16string> params) {
    SQLHSTMT stmt;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt);
    std::u16string text = sql;
    std::vector<SQLLEN> lengths(params.size());
    for (size_t i = 0; i < params.size(); ++i) {
      lengths[i] = static_cast<SQLLEN>(params[i].size() * 2);
      SQLBindParameter(stmt, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, SQL_C_WCHAR,
                       SQL_WVARCHAR, 255, 0, W(params[i]), lengths[i], &lengths[i]);
    }
    Outcome out;
    SQLRETURN rc = SQLExecDirectW(stmt, W(text), SQL_NTS);
    if (!SQL_SUCCEEDED(rc)) {
      out.text = DiagText(SQL_HANDLE_STMT, stmt);
      SQLFreeHandle(SQL_HANDLE_STMT, stmt);
      return out;
    }
    SQLSMALLINT columns = 0;
    SQLNumResultCols(stmt, &columns);
    bool failed = false;
    while ((rc = SQLFetch(stmt)) == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) {
      for (SQLUSMALLINT c = 1; c <= columns; ++c) {
        out.text += herbal::Utf16ToUtf8(GetText(stmt, c, &failed)) + "\x1f";
      }
      out.text += "\x1e";
    }
    if (failed || rc != SQL_NO_DATA) {
      out.text = DiagText(SQL_HANDLE_STMT, stmt);
      SQLFreeHandle(SQL_HANDLE_STMT, stmt);
      return out;
    }
    out.ok = true;
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return out;
  }

 private:
  SQLHENV env_ = SQL_NULL_HENV;
  SQLHDBC dbc_ = SQL_NULL_HDBC;
  bool connected_ = false;
};

const std::u16string kCategorySql = u"Select TYPE From EH_QORVA_TYPE order by TYPE ";
const std::u16string kHerbSql =
    u"Select TYPE,药物名称 From EH_QORVA_CONTENT where TYPE=? order by 药物名称";
const std::u16string kEntrySql = u"Select * From EH_QORVA_CONTENT where Type=? and 药物名称=?";

// What each query gives on one version of the file.
struct Version {
  std::string categories;
  std::map<std::u16string, std::string> herbs_of;                          // category -> rows
  std::map<std::pair<std::u16string, std::u16string>, std::string> entry;  // -> row
  std::vector<std::pair<std::u16string, std::u16string>> all_herbs;
};

std::vector<std::u16string> Split(const std::string& rows, size_t column) {
  std::vector<std::u16string> values;
  size_t start = 0;
  while (start < rows.size()) {
    size_t end = rows.find('\x1e', start);
    std::string row = rows.substr(start, end - start);
    size_t at = 0;
    for (size_t c = 0; c < column; ++c) at = row.find('\x1f', at) + 1;
    values.push_back(U(row.substr(at, row.find('\x1f', at) - at)));
    start = end + 1;
  }
  return values;
}

Version Measure(const std::string& connection_string) {
  Connection db;
  Outcome c = db.Connect(connection_string);
  if (!c.ok) Die("cannot open a version: " + c.text);
  Version v;
  Outcome categories = db.Query(kCategorySql, {});
  if (!categories.ok) Die("categories: " + categories.text);
  v.categories = categories.text;
  for (const std::u16string& category : Split(categories.text, 0)) {
    Outcome herbs = db.Query(kHerbSql, {category});
    if (!herbs.ok) Die("herbs: " + herbs.text);
    v.herbs_of[category] = herbs.text;
    for (const std::u16string& name : Split(herbs.text, 1)) {
      v.all_herbs.push_back({category, name});
      Outcome entry = db.Query(kEntrySql, {category, name});
      if (!entry.ok) Die("entry: " + entry.text);
      v.entry[{category, name}] = entry.text;
    }
  }
  return v;
}

struct Tally {
  std::mutex mutex;
  long connects = 0, queries = 0, from_a = 0, from_b = 0, clean_errors = 0;
  std::map<std::string, long> wrong;  // results of neither version, and unexpected errors
  double slowest = 0;
};

bool IsCleanDamageError(const std::string& message) {
  return message.find("damaged Access file") != std::string::npos ||
         message.find("not an Access file") != std::string::npos;
}

// One thread's work until `end`; `progress` is stamped after every query.
void Work(int seed, const std::string& connection_string, const Version& a, const Version& b,
          bool damaged, Clock::time_point end, std::atomic<int64_t>* progress, Tally* tally) {
  std::mt19937 random(static_cast<unsigned>(seed));
  auto stamp = [&] { progress->store(Clock::now().time_since_epoch().count()); };
  auto judge = [&](const Outcome& got, const std::string* in_a, const std::string* in_b,
                   double seconds) {
    std::lock_guard<std::mutex> lock(tally->mutex);
    ++tally->queries;
    tally->slowest = std::max(tally->slowest, seconds);
    if (got.ok && in_a && got.text == *in_a) {
      ++tally->from_a;
    } else if (got.ok && in_b && got.text == *in_b) {
      ++tally->from_b;
    } else if (!got.ok && damaged && IsCleanDamageError(got.text)) {
      ++tally->clean_errors;
    } else {
      ++tally->wrong[got.ok ? "rows of neither version" : got.text];
    }
  };
  auto timed = [&](auto&& run) {
    const auto start = Clock::now();
    Outcome out = run();
    stamp();
    return std::make_pair(out, Seconds(Clock::now() - start));
  };
  auto find = [](const auto& map, const auto& key) -> const std::string* {
    auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
  };
  static const std::string kNoRows;
  while (Clock::now() < end) {
    Connection db;
    auto [connected, connect_s] = timed([&] { return db.Connect(connection_string); });
    {
      std::lock_guard<std::mutex> lock(tally->mutex);
      ++tally->connects;
    }
    if (!connected.ok) {
      judge(connected, nullptr, nullptr, connect_s);
      continue;
    }
    auto [categories, categories_s] = timed([&] { return db.Query(kCategorySql, {}); });
    judge(categories, &a.categories, &b.categories, categories_s);
    for (int i = 0; i < 3; ++i) {
      const Version& from = random() % 2 ? a : b;
      auto it = from.herbs_of.begin();
      std::advance(it, random() % from.herbs_of.size());
      const std::u16string category = it->first;
      auto [herbs, herbs_s] = timed([&] { return db.Query(kHerbSql, {category}); });
      // A category the other version lacks has no herbs there.
      const std::string* in_a = find(a.herbs_of, category);
      const std::string* in_b = find(b.herbs_of, category);
      judge(herbs, in_a ? in_a : &kNoRows, in_b ? in_b : &kNoRows, herbs_s);
    }
    for (int i = 0; i < 2; ++i) {
      const Version& from = random() % 2 ? a : b;
      const auto key = from.all_herbs[random() % from.all_herbs.size()];
      auto [entry, entry_s] = timed([&] { return db.Query(kEntrySql, {key.first, key.second}); });
      const std::string* in_a = find(a.entry, key);
      const std::string* in_b = find(b.entry, key);
      judge(entry, in_a ? in_a : &kNoRows, in_b ? in_b : &kNoRows, entry_s);
    }
  }
}

// Runs `threads` workers for `seconds`; with `swap_to`, another thread
// renames `first` and `swap_to` over `path` in turn every millisecond.
// A hang ends the process with exit code 3.
void Run(const std::string& connection_string, const Version& a, const Version& b, bool damaged,
         int threads, double seconds, const fs::path& path, const fs::path& first,
         const fs::path* swap_to, Tally* tally, long* swaps) {
  const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double>(seconds));
  std::vector<std::atomic<int64_t>> progress(static_cast<size_t>(threads));
  for (auto& p : progress) p.store(Clock::now().time_since_epoch().count());
  std::atomic<bool> stop{false};
  std::thread swapper;
  *swaps = 0;
  if (swap_to != nullptr) {
    swapper = std::thread([&] {
      const fs::path temp = path.string() + ".next";
      for (long i = 0; !stop; ++i) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        fs::create_hard_link(i % 2 ? first : *swap_to, temp);
        if (std::rename(temp.c_str(), path.c_str()) != 0) Die("rename failed");
        ++*swaps;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
  }
  std::vector<std::atomic<bool>> done(static_cast<size_t>(threads));
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      Work(t + 1, connection_string, a, b, damaged, end, &progress[static_cast<size_t>(t)], tally);
      done[static_cast<size_t>(t)] = true;
    });
  }
  // The watchdog: a thread silent for 60 seconds is stuck.
  for (bool all_done = false; !all_done;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const int64_t now = Clock::now().time_since_epoch().count();
    all_done = true;
    for (int t = 0; t < threads; ++t) {
      if (done[static_cast<size_t>(t)]) continue;
      all_done = false;
      const double silent = Seconds(Clock::duration(now - progress[static_cast<size_t>(t)].load()));
      if (silent > 60) {
        std::printf("HANG: thread %d made no progress for %.0f s\n", t, silent);
        std::fflush(stdout);
        std::_Exit(3);
      }
    }
  }
  for (auto& w : workers) w.join();
  stop = true;
  if (swapper.joinable()) swapper.join();
}

void Damage(const fs::path& from, const fs::path& to, const std::string& kind) {
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  if (kind == "cut") {
    fs::resize_file(to, fs::file_size(to) / 4096 / 2 * 4096);  // half the pages
    return;
  }
  std::fstream file(to, std::ios::in | std::ios::out | std::ios::binary);
  // "catalog": the catalog's definition page (page 2); "page": the last
  // page, one of the herb table's.
  const std::streamoff page =
      kind == "catalog" ? 2 : static_cast<std::streamoff>(fs::file_size(to) / 4096 - 1);
  file.seekp(page * 4096);
  const std::string junk(4096, kind == "catalog" ? '\xA5' : '\0');
  file.write(junk.data(), static_cast<std::streamsize>(junk.size()));
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 600;
  int threads = 8;
  std::string damage = "none";
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--seconds" && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
    } else if (arg == "--threads" && i + 1 < argc) {
      threads = std::atoi(argv[++i]);
    } else if (arg == "--damage" && i + 1 < argc) {
      damage = argv[++i];
    } else {
      std::fputs(
          "usage: replaced_database_run [--seconds N] [--threads N] "
          "[--damage none|catalog|cut|page]\n",
          stderr);
      return 2;
    }
  }
  const bool damaged = damage != "none";
  const fs::path dir = fs::temp_directory_path() / ("replaced_run." + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path a_file = dir / "a.mdb", b_file = dir / "b.mdb", path = dir / "TR_QORVA.mdb";
  const std::string gen = HERBAL_GEN_HERBS;
  if (std::system((gen + " 21 205 " + a_file.string() + " > /dev/null").c_str()) != 0 ||
      std::system((gen + " 40 2000 " + b_file.string() + " > /dev/null").c_str()) != 0) {
    Die("gen_herbs failed");
  }
  std::ofstream(dir / "odbcinst.ini") << "[Herbal]\nDriver=" << HERBAL_DRIVER << "\n";
  std::ofstream(dir / "odbc.ini") << "";
  setenv("ODBCSYSINI", dir.c_str(), 1);
  setenv("ODBCINI", (dir / "odbc.ini").c_str(), 1);

  const Version a = Measure("DRIVER={Herbal};DBQ=" + a_file.string());
  const Version b = Measure("DRIVER={Herbal};DBQ=" + b_file.string());
  fs::path other = b_file;
  if (damaged) {
    other = dir / "damaged.mdb";
    Damage(b_file, other, damage);
  }
  fs::copy_file(a_file, path);
  const std::string connection = "DRIVER={Herbal};DBQ=" + path.string();

  Tally reference;
  long swaps = 0;
  Run(connection, a, b, false, threads, std::min(10.0, seconds), path, a_file, nullptr, &reference,
      &swaps);
  const double reference_rate = static_cast<double>(reference.queries) / std::min(10.0, seconds);

  Tally tally;
  const auto start = Clock::now();
  Run(connection, a, b, damaged, threads, seconds, path, a_file, &other, &tally, &swaps);
  const double elapsed = Seconds(Clock::now() - start);

  long wrong = 0;
  for (const auto& [what, count] : tally.wrong) wrong += count;
  std::printf(
      "versions: A %zu categories, %zu herbs; B %zu categories, %zu herbs; other file: %s\n",
      a.herbs_of.size(), a.all_herbs.size(), b.herbs_of.size(), b.all_herbs.size(),
      damaged ? ("B damaged (" + damage + ")").c_str() : "B");
  std::printf("run: %.0f s, %d threads, %ld replacements by rename (one per %.2f ms)\n", elapsed,
              threads, swaps, swaps ? elapsed * 1000 / static_cast<double>(swaps) : 0.0);
  std::printf("connects: %ld, queries: %ld (%ld of A, %ld of B, %ld clean damage errors)\n",
              tally.connects, tally.queries, tally.from_a, tally.from_b, tally.clean_errors);
  std::printf("results of neither version or other errors: %ld\n", wrong);
  for (const auto& [what, count] : tally.wrong) std::printf("  %ld x %s\n", count, what.c_str());
  std::printf("slowest query or connect: %.3f s (reference run: %.3f s)\n", tally.slowest,
              reference.slowest);
  const double rate = static_cast<double>(tally.queries) / elapsed;
  std::printf("queries per second: %.0f while replaced, %.0f in the reference run: ratio %.2f\n",
              rate, reference_rate, reference_rate > 0 ? rate / reference_rate : 0.0);
  std::printf("hangs: none\n");
  fs::remove_all(dir);
  return wrong == 0 ? 0 : 1;
}
