// A fresh directory under the system's temporary directory, removed with
// everything in it when the object is destroyed. For tests.
#ifndef HERBAL_TESTING_TEMP_DIR_H_
#define HERBAL_TESTING_TEMP_DIR_H_

#include <filesystem>
#include <string>

namespace herbal::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // path() / name, as a string.
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace herbal::testing

#endif  // HERBAL_TESTING_TEMP_DIR_H_
