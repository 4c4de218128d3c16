#include "testing/access_samples.h"

#include <cstdlib>
#include <string_view>

namespace herbal::testing {

std::filesystem::path AccessSamplesDir() {
  const char* dir = std::getenv("HERBAL_ACCESS_SAMPLES");
  return dir ? std::filesystem::path(dir) : std::filesystem::path();
}

std::filesystem::path AccessSample(const std::string& name) { return AccessSamplesDir() / name; }

std::string MissingAccessSamples(std::initializer_list<std::string> names) {
  if (std::getenv("HERBAL_ACCESS_SAMPLES") == nullptr) {
    return "no Access sample files: HERBAL_ACCESS_SAMPLES is not set (run the test through ctest)";
  }
  const std::filesystem::path dir = AccessSamplesDir();
  if (dir.empty()) {
    return "no Access sample files: the build found no shared/access-samples folder above the "
           "source tree (give its place with -DHERBAL_ACCESS_SAMPLES=<folder>)";
  }
  for (const std::string& name : names) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(dir / name, error)) {
      return "Access sample file " + name + " not found in " + dir.string();
    }
  }
  return "";
}

bool RunningUnderCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string_view(ci) == "true";
}

}  // namespace herbal::testing
