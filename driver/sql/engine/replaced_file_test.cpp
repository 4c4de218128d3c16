// A database replaced while it is in use, the way the writer replaces one
// (a new file renamed over the old): every open and query sees one whole
// version, old or new, or a clean error for a damaged one; never a mix, a
// false "damaged", a hang.
//
// Fault injection: the core calls libmdb's mdb_open through the definition
// below, which can rename another file over the database just before libmdb
// opens it, when a new version does the most harm.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <mdbtools.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/unicode.h"
#include "driver/core/value_decoder.h"
#include "driver/sql/engine/engine.h"
#include "testing/fixture_database.h"
#include "testing/temp_dir.h"

namespace {

std::mutex swap_mutex;
std::string swap_from, swap_to;  // armed: rename swap_from over swap_to

}  // namespace

extern "C" MdbHandle* mdb_open(const char* filename, MdbFileFlags flags) {
  using Real = MdbHandle* (*)(const char*, MdbFileFlags);
  static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "mdb_open"));
  {
    std::lock_guard<std::mutex> lock(swap_mutex);
    if (!swap_from.empty()) {
      std::rename(swap_from.c_str(), swap_to.c_str());
      swap_from.clear();
    }
  }
  return real(filename, flags);
}

namespace herbal::driver::sql {
namespace {

// The rows of table T, joined ("a0|a1|...|"), or the error.
std::string ReadT(Engine* db) {
  std::unique_ptr<PreparedStatement> st;
  Status s = db->Prepare(u"SELECT A FROM T ORDER BY A", &st);
  std::unique_ptr<ResultSet> rs;
  if (s.ok()) s = st->Execute({}, {}, &rs);
  if (!s.ok()) return "error: " + s.message();
  std::string rows;
  for (size_t r = 0; r < rs->row_count(); ++r) rows += Utf16ToUtf8(CellText(rs->cell(r, 0))) + "|";
  return rows;
}

std::string OpenAndReadT(const std::string& path) {
  OpenOptions options;
  options.path = path;
  std::unique_ptr<Engine> db;
  Status s = Engine::Open(options, &db);
  return s.ok() ? ReadT(db.get()) : "error: " + s.message();
}

class ReplacedFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.path() / "db.mdb";
    old_ = (dir_.path() / "old.mdb").string();
    new_ = (dir_.path() / "new.mdb").string();
    damaged_ = (dir_.path() / "damaged.mdb").string();
    std::string a = "A\n", b = "A\n";
    for (int i = 0; i < 30; ++i) {
      a.append(1, 'a').append(std::to_string(i)).append(1, '\n');
      b.append(1, 'b').append(std::to_string(i)).append(1, '\n');
    }
    // The new version has a table before T, so T's definition lies on
    // another page: a catalog read from one and pages from the other disagree.
    ASSERT_TRUE(herbal::testing::WriteFixtureDatabase(old_, {{"T", "A Text(20)", a}}).ok());
    ASSERT_TRUE(herbal::testing::WriteFixtureDatabase(
                    new_, {{"Z", "Z Long", "Z\n1\n"}, {"T", "A Text(20)", b}})
                    .ok());
    std::filesystem::copy_file(old_, damaged_);
    std::filesystem::resize_file(damaged_, 3 * 4096);  // cut short: no catalog data
    for (const std::string* f : {&old_, &new_}) rows_[*f] = OpenAndReadT(*f);
    ASSERT_EQ(rows_[old_].substr(0, 6), "a0|a1|");
    ASSERT_EQ(rows_[new_].substr(0, 6), "b0|b1|");
  }

  // Renames `file` over `to` as the writer does, keeping `file`: a hard
  // link of it is renamed, so `to` becomes that very file (its inode, size
  // and time), and putting it back gives the same identity again.
  static void RenameOver(const std::string& file, const std::string& to) {
    const std::string temp = to + ".tmp";
    std::filesystem::remove(temp);
    std::filesystem::create_hard_link(file, temp);
    std::rename(temp.c_str(), to.c_str());
  }

  herbal::testing::TempDir dir_;
  std::filesystem::path path_;
  std::string old_, new_, damaged_;
  std::map<std::string, std::string> rows_;
};

TEST_F(ReplacedFileTest, AFileRenamedOverItWhileItOpensIsNotTheOneRead) {
  struct Case {
    const char* what;
    const std::string* replacement;  // renamed over the path as libmdb opens it
    bool put_back;                   // then the first file renamed back
    std::string next;                // the next query on the same connection
  };
  const Case cases[] = {
      {"a valid version, then the first one again", &new_, true, "a0|a1|"},
      {"a valid version", &new_, false, "b0|b1|"},
      {"a damaged file", &damaged_, false, "error: damaged Access file: only 3 pages"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RenameOver(old_, path_.string());
    const std::string armed = path_.string() + ".next";
    std::filesystem::remove(armed);
    std::filesystem::create_hard_link(*c.replacement, armed);
    {
      std::lock_guard<std::mutex> lock(swap_mutex);
      swap_from = armed;
      swap_to = path_.string();
    }
    OpenOptions options;
    options.path = path_.string();
    std::unique_ptr<Engine> db;
    Status s = Engine::Open(options, &db);
    {
      std::lock_guard<std::mutex> lock(swap_mutex);
      ASSERT_TRUE(swap_from.empty()) << "libmdb was never asked to open a file";
    }
    // The file opened was whole and valid, whatever the path names now.
    ASSERT_TRUE(s.ok()) << s.ToString();
    if (c.put_back) RenameOver(old_, path_.string());
    const std::string next = ReadT(db.get());
    EXPECT_EQ(next.substr(0, c.next.size()), c.next) << next;
  }
}

// A short version of the long run in bench/replaced_database_run: threads
// opening and querying while another renames a new copy over the database
// every millisecond.
TEST_F(ReplacedFileTest, ThreadsSeeOneWholeVersionWhileItIsReplacedEveryMillisecond) {
  for (const std::string* other : {&new_, &damaged_}) {
    SCOPED_TRACE(*other);
    RenameOver(old_, path_.string());
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
      for (int i = 0; !stop; ++i) {
        RenameOver(i % 2 ? old_ : *other, path_.string());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    std::mutex results_mutex;
    std::map<std::string, int> results;
    std::vector<std::thread> readers;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    for (int t = 0; t < 4; ++t) {
      readers.emplace_back([&] {
        while (std::chrono::steady_clock::now() < end) {
          OpenOptions options;
          options.path = path_.string();
          std::unique_ptr<Engine> db;
          Status s = Engine::Open(options, &db);
          std::vector<std::string> got;
          if (!s.ok()) {
            got.push_back("error: " + s.message());
          } else {
            for (int q = 0; q < 3; ++q) got.push_back(ReadT(db.get()));
          }
          std::lock_guard<std::mutex> lock(results_mutex);
          for (std::string& r : got) {
            if (r.rfind("error: damaged Access file", 0) == 0) r = "error: damaged Access file";
            ++results[r];
          }
        }
      });
    }
    for (auto& r : readers) r.join();
    stop = true;
    swapper.join();
    int total = 0;
    for (const auto& [result, count] : results) {
      total += count;
      const bool allowed = result == rows_[old_] || result == rows_[new_] ||
                           (other == &damaged_ && result == "error: damaged Access file");
      EXPECT_TRUE(allowed) << count << " times: " << result;
    }
    EXPECT_GT(total, 10);
    EXPECT_GT(results[rows_[old_]], 0);
  }
}

}  // namespace
}  // namespace herbal::driver::sql
