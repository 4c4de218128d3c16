// The database files made by Microsoft Access that the interoperability tests
// read in place (they are never copied into this repository). Their folder is
// the build setting HERBAL_ACCESS_SAMPLES, which ctest hands to every test in
// the environment variable of the same name (see cmake/HerbalTest.cmake).
//
// A test that needs them starts with HERBAL_REQUIRE_ACCESS_SAMPLES: without
// the files it is skipped, so a clone without them passes and ctest counts the
// test as not run; under CI (the environment variable CI is "true") it fails
// instead, so a CI run never passes without them.
#ifndef HERBAL_TESTING_ACCESS_SAMPLES_H_
#define HERBAL_TESTING_ACCESS_SAMPLES_H_

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>

namespace herbal::testing {

// The samples folder, as ctest gives it; empty when the build found none or
// the test runs outside ctest.
std::filesystem::path AccessSamplesDir();

// AccessSamplesDir() / name.
std::filesystem::path AccessSample(const std::string& name);

// Empty when every named file is in the samples folder; otherwise a sentence
// naming the first missing file and the folder searched.
std::string MissingAccessSamples(std::initializer_list<std::string> names);

// True when the environment variable CI is "true".
bool RunningUnderCi();

}  // namespace herbal::testing

// Skips the calling test (fails it under CI) unless every named sample file
// is there. Use in a test body or a fixture's SetUp().
#define HERBAL_REQUIRE_ACCESS_SAMPLES(...)                                                      \
  do {                                                                                          \
    const std::string herbal_missing_ = ::herbal::testing::MissingAccessSamples({__VA_ARGS__}); \
    if (!herbal_missing_.empty()) {                                                             \
      if (::herbal::testing::RunningUnderCi())                                                  \
        GTEST_FAIL() << herbal_missing_ << " (CI=true: the samples are required)";              \
      GTEST_SKIP() << herbal_missing_;                                                          \
    }                                                                                           \
  } while (0)

#endif  // HERBAL_TESTING_ACCESS_SAMPLES_H_
