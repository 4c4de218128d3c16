// The SQL target's input function called directly, as libFuzzer does: an
// input that would loop for ever, allocate without bound or write a file
// must come back quickly and leave nothing behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

int Feed(const std::string& sql) {
  return LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(sql.data()), sql.size());
}

TEST(FuzzAccessSqlTest, RunawaysStopAndNothingIsWritten) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("fuzz-access-sql-" + std::to_string(getpid()));
  std::filesystem::create_directory(dir);
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  const std::string inputs[] = {
      "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT count(*) FROM r",
      "SELECT Space(1000000000), String(1000000000, 'x') & 'y'",
      "ATTACH 'written.db' AS w",
      "SELECT * FROM t WHERE a = ? AND c ALIKE ? ORDER BY 1",
      "SELECT TOP 1 PERCENT a & c, #1/2/2020#, {fn UCASE(c)} FROM [t] ORDER BY b DESC",
      "VACUUM INTO 'written.db'",
      "DROP TABLE t",
      "SELECT count(*) FROM t",
      "\xff\xfe",
  };
  for (const std::string& sql : inputs) EXPECT_EQ(0, Feed(sql)) << sql;
  EXPECT_TRUE(std::filesystem::is_empty(dir));
  std::filesystem::current_path(before);
  std::filesystem::remove_all(dir);
}

}  // namespace
