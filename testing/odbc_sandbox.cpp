#include "testing/odbc_sandbox.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace herbal::testing {
namespace {

void Append(const std::filesystem::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::app | std::ios::binary);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

// The directory of this process's sandboxes, removed when the process ends.
const std::filesystem::path& ProcessDirectory() {
  struct Directory {
    Directory() {
      std::string pattern =
          (std::filesystem::temp_directory_path() / "herbal-odbc-XXXXXX").string();
      if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
      path = pattern;
    }
    ~Directory() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path path;
  };
  static Directory directory;
  return directory.path;
}

}  // namespace

OdbcSandbox::OdbcSandbox() : directory_(ProcessDirectory()) {
  for (const auto& entry : std::filesystem::directory_iterator(directory_)) {
    std::filesystem::remove_all(entry.path());
  }
  setenv("ODBCSYSINI", directory_.c_str(), 1);
  setenv("ODBCINI", user_ini().c_str(), 1);
  Append(directory_ / "odbcinst.ini", "");
  Append(directory_ / "odbc.ini", "");
  Append(user_ini(), "");
}

void OdbcSandbox::AddDriver(const std::string& name, const std::string& library,
                            const std::string& setup) {
  std::string text = "[" + name + "]\nDriver=" + library + "\n";
  if (!setup.empty()) text += "Setup=" + setup + "\n";
  Append(directory_ / "odbcinst.ini", text + "\n");
}

void OdbcSandbox::AddDataSource(const std::string& name, const std::string& driver,
                                const std::string& attributes) {
  Append(user_ini(), "[" + name + "]\nDriver=" + driver + "\n" + attributes + "\n");
}

std::string OdbcSandbox::UserIniText() const {
  std::ifstream in(user_ini(), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace herbal::testing
