// The engine stops when it is asked to and stays within its connection's
// limits: a cancel from another thread, a deadline inside long functions,
// working memory held in memory and bounded, values measured before they are
// copied; and after each it runs the next statement as usual.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "common/call_control.h"
#include "driver/sql/engine/engine.h"
#include "driver/sql/engine/testing/result_rows.h"
#include "testing/fixture_database.h"
#include "testing/temp_dir.h"
#include "testing/wait_bounds.h"

namespace herbal::driver::sql {
namespace {

using Clock = std::chrono::steady_clock;
using herbal::testing::FixtureTable;

const FixtureTable kTypes{"EH_QORVA_TYPE", "TYPE Text(50)", "TYPE\n解表药\n清热药\n补虚药\n"};

// A statement that runs until it is stopped.
constexpr char16_t kEndless[] =
    u"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c";

// The bounds below are what a user waits at most (testing/wait_bounds.h
// lengthens them in the sanitizers' build).
constexpr double kSlack = herbal::testing::kWaitSlack;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The files this process has open whose names SQLite gives its temporary
// files, or that lie in a temporary folder.
std::vector<std::string> OpenTemporaryFiles() {
  std::vector<std::string> found;
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return found;
  while (dirent* entry = readdir(dir)) {
    char target[4096];
    const std::string link = std::string("/proc/self/fd/") + entry->d_name;
    const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0) continue;
    const std::string name(target, static_cast<size_t>(n));
    if (name.find("etilqs") != std::string::npos || name.rfind("/var/tmp/", 0) == 0) {
      found.push_back(name);
    }
  }
  closedir(dir);
  return found;
}

class BoundsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Status s = herbal::testing::WriteFixtureDatabase(path_, {kTypes});
    ASSERT_TRUE(s.ok()) << s.ToString();
  }
  void Open(const EngineLimits& limits = {}) {
    OpenOptions options;
    options.path = path_;
    Status s = Engine::Open(options, &engine_, limits);
    ASSERT_TRUE(s.ok()) << s.ToString();
  }
  // Runs `sql` (under the thread's control, if one is installed); returns
  // the rows, or the error as "Kind: message".
  std::vector<std::string> Query(const std::u16string& sql, const ExecuteLimits& limits = {}) {
    std::unique_ptr<PreparedStatement> st;
    Status s = engine_->Prepare(sql, &st);
    if (!s.ok()) return {s.ToString()};
    std::unique_ptr<ResultSet> rs;
    s = st->Execute({}, limits, &rs);
    if (!s.ok()) return {s.ToString()};
    return testing::ResultRows(*rs);
  }
  // The next statement runs as usual.
  void ExpectUsable() {
    EXPECT_EQ(std::vector<std::string>{"3"}, Query(u"SELECT count(*) FROM EH_QORVA_TYPE"));
  }

  herbal::testing::TempDir dir_;
  std::string path_ = dir_.File("bounds.mdb");
  std::unique_ptr<Engine> engine_;
};

using Rows = std::vector<std::string>;

TEST_F(BoundsTest, ACancelFromAnotherThreadStopsTheStatement) {
  Open();
  CallControl control;
  std::atomic<bool> started{false};
  Rows result;
  double seconds = 0;
  std::thread worker([&] {
    control.Begin(0);
    CallScope scope(&control);
    started = true;
    const auto start = Clock::now();
    result = Query(kEndless);
    seconds = SecondsSince(start);
  });
  while (!started) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto cancelled_at = Clock::now();
  control.Cancel();
  worker.join();
  EXPECT_EQ(Rows{"Cancelled: the statement was cancelled"}, result);
  EXPECT_LT(SecondsSince(cancelled_at), 1.0 * kSlack);
  EXPECT_GT(seconds, 0.2);
  ExpectUsable();
}

TEST_F(BoundsTest, LongFunctionsStopAtTheDeadline) {
  EngineLimits limits;
  limits.max_value_bytes = int64_t{1} << 30;
  Open(limits);
  ExecuteLimits second;
  second.timeout_ms = 1000;
  // Each runs for many seconds without the deadline inside it.
  const std::u16string cases[] = {
      u"SELECT space(1000000) LIKE '%' & space(2000) & 'x'",
      u"SELECT space(1000000) ALIKE '%' & space(2000) & 'x'",
      u"SELECT space(1000000) LIKE '*' & space(2000) & 'x' FROM EH_QORVA_TYPE",
      u"SELECT count(*) FROM EH_QORVA_TYPE a, EH_QORVA_TYPE b WHERE "
      u"String(3000000, 'a') LIKE '*' & String(3000, 'a') & 'b'",
  };
  for (const std::u16string& sql : cases) {
    const auto start = Clock::now();
    EXPECT_EQ(Rows{"Timeout: the statement ran past its time limit and was stopped"},
              Query(sql, second));
    EXPECT_LT(SecondsSince(start), 2.0 * kSlack);
  }
  // Searches that used to compare the whole needle at every position are
  // linear now: they finish well within the deadline.
  for (const std::u16string& sql :
       {std::u16string(u"SELECT InStr(space(1000000), space(3000) & 'x')"),
        std::u16string(u"SELECT {fn LOCATE(space(3000) & 'x', space(1000000))}"),
        std::u16string(u"SELECT InStr(1, space(1000000), space(3000) & 'x', 0)")}) {
    const auto start = Clock::now();
    EXPECT_EQ(Rows{"0"}, Query(sql, second));
    EXPECT_LT(SecondsSince(start), 2.0 * kSlack);
  }
  ExpectUsable();
}

TEST_F(BoundsTest, ValuesLongerThanTheLimitAreRefusedAtOnce) {
  Open();  // 256 MB a value
  const auto start = Clock::now();
  const Rows refused = Query(u"SELECT length(space(499999999))");
  ASSERT_EQ(1u, refused.size());
  EXPECT_EQ(0u, refused[0].rfind("Resource limit: ", 0)) << refused[0];
  EXPECT_NE(std::string::npos, refused[0].find("MaxValueSize")) << refused[0];
  EXPECT_LT(SecondsSince(start), 2.0 * kSlack);
  ExpectUsable();
}

TEST_F(BoundsTest, HugeValuesAreRefusedBeforeTheyAreMade) {
  Open();
  const auto start = Clock::now();
  const Rows refused = Query(
      u"SELECT zeroblob(900000000), zeroblob(900000000), zeroblob(900000000), "
      u"zeroblob(900000000)");
  ASSERT_EQ(1u, refused.size());
  EXPECT_EQ(0u, refused[0].rfind("Resource limit: string or blob too big", 0)) << refused[0];
  EXPECT_LT(SecondsSince(start), 2.0 * kSlack);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  EXPECT_LT(usage.ru_maxrss, 2L << 20) << "peak resident size in KB";  // 2 GB
  ExpectUsable();
}

TEST_F(BoundsTest, TheResultCapIsCheckedBeforeEachValueIsCopied) {
  Open();
  ExecuteLimits small;
  small.max_result_bytes = size_t{100} << 20;
  // The first two values fit; the third would pass the cap and is not copied.
  EXPECT_EQ(Rows{"Not supported: the result holds more than 100 MB, more than this driver keeps "
                 "at once"},
            Query(u"SELECT space(20000000), space(20000000), space(20000000)", small));
  ExpectUsable();
}

TEST_F(BoundsTest, WorkingMemoryStaysInMemoryWithinItsLimit) {
  EngineLimits limits;
  limits.max_call_memory_bytes = int64_t{16} << 20;
  Open(limits);
  std::atomic<bool> done{false};
  std::vector<std::string> seen;
  std::thread watcher([&] {
    while (!done) {
      for (std::string& name : OpenTemporaryFiles()) seen.push_back(std::move(name));
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  const Rows result = Query(
      u"SELECT count(*) FROM (SELECT DISTINCT randomblob(100) FROM EH_QORVA_TYPE a, "
      u"(WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 10000000) "
      u"SELECT x FROM c) b)");
  done = true;
  watcher.join();
  EXPECT_EQ(Rows{"Resource limit: the statement needed more than 16 MB of working memory, the "
                 "connection's limit (MaxCallMemory)"},
            result);
  EXPECT_TRUE(seen.empty()) << seen.front();
  ExpectUsable();
}

TEST_F(BoundsTest, StatementsLongerThanTheLimitAreRefusedBeforeTranslation) {
  EngineLimits limits;
  limits.max_statement_bytes = 1000;
  Open(limits);
  std::u16string sql = u"SELECT 'x'";
  for (int i = 0; i < 200; ++i) sql += u" & 'x'";
  EXPECT_EQ(Rows{"Resource limit: the statement is 1210 bytes long, more than the 1000 this "
                 "connection accepts (MaxStatementLength)"},
            Query(sql));
  ExpectUsable();
}

}  // namespace
}  // namespace herbal::driver::sql
