// The SQL target's input function called directly, as libFuzzer does: an
// input that would loop for ever, allocate without bound or write a file
// comes back within the fuzz budget's limit and leaves nothing behind,
// inputs of 64 KB included.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz/fuzz_budget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// The processor time the input took, in milliseconds, as the fuzz budget
// counts it: a loaded machine slows the clock, not the work.
long long Feed(const std::string& sql) {
  const long long start = herbal::fuzz::ProcessorMs();
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(sql.data()), sql.size());
  return herbal::fuzz::ProcessorMs() - start;
}

// `term` joined by `glue` until the text holds 64 KB.
std::string SixtyFourKilobytes(const std::string& term, const std::string& glue) {
  std::string text = "SELECT " + term;
  while (text.size() + glue.size() + term.size() <= 65536) text += glue + term;
  return text;
}

TEST(FuzzAccessSqlTest, RunawaysStopWithinTheBudgetAndNothingIsWritten) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("fuzz-access-sql-" + std::to_string(getpid()));
  std::filesystem::create_directory(dir);
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  const std::string inputs[] = {
      "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT count(*) FROM r",
      "SELECT Space(1000000000), String(1000000000, 'x') & 'y'",
      "SELECT InStr(String(900000, 'a'), String(3000, 'a') & 'b') FROM t a, t b, t c",
      "ATTACH 'written.db' AS w",
      "SELECT * FROM t WHERE a = ? AND c ALIKE ? ORDER BY 1",
      "SELECT TOP 1 PERCENT a & c, #1/2/2020#, {fn UCASE(c)} FROM [t] ORDER BY b DESC",
      "VACUUM INTO 'written.db'",
      "DROP TABLE t",
      "SELECT count(*) FROM t",
      "\xff\xfe",
      SixtyFourKilobytes("c", " & "),
      SixtyFourKilobytes("(a", " + ") + std::string(8000, ')'),
      SixtyFourKilobytes("(SELECT TOP 1 a FROM t)", " + "),
  };
  for (const std::string& sql : inputs) {
    EXPECT_LT(Feed(sql), herbal::fuzz::kInputLimitMs) << sql.substr(0, 80);
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir));
  std::filesystem::current_path(before);
  std::filesystem::remove_all(dir);
}

}  // namespace
