// The file target's input function called directly, as libFuzzer does: it
// writes each input to a file in $TMPDIR and must delete it again, whatever
// the input made of the open.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "testing/fixture_database.h"
#include "testing/temp_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

TEST(FuzzOpenFileTest, EachInputsFileIsDeleted) {
  herbal::testing::TempDir inputs, fixtures;
  // The target takes its folder from TMPDIR on its first call.
  setenv("TMPDIR", inputs.path().c_str(), 1);
  const std::string valid = fixtures.File("valid.mdb");
  ASSERT_TRUE(herbal::testing::WriteFixtureDatabase(
                  valid, {{"EH_QORVA_TYPE", "TYPE Text(50)", "TYPE\n解表药\n"}})
                  .ok());
  std::ifstream in(valid, std::ios::binary);
  const std::string database((std::istreambuf_iterator<char>(in)), {});
  const std::string cases[] = {database, database.substr(0, 4096 * 3), "not a database", ""};
  for (const std::string& input : cases) {
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    EXPECT_TRUE(std::filesystem::is_empty(inputs.path())) << input.size() << " bytes";
  }
}

}  // namespace
