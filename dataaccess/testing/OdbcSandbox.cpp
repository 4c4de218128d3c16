#include "dataaccess/testing/OdbcSandbox.h"

#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace herbal::testing {
namespace {

// unixODBC caches an ini file until its modification time changes, which it
// reads to the second: move the time on so that a change is seen at once.
void Append(const std::filesystem::path& file, const std::string& text) {
  auto before = std::filesystem::exists(file) ? std::filesystem::last_write_time(file)
                                              : std::filesystem::file_time_type::clock::now();
  {
    std::ofstream out(file, std::ios::app | std::ios::binary);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + file.string());
  }
  std::filesystem::last_write_time(file, before + std::chrono::seconds(2));
}

}  // namespace

OdbcSandbox::OdbcSandbox() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "herbal-odbc-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  directory_ = pattern;
  if (const char* v = getenv("ODBCSYSINI")) had_sysini_ = true, saved_sysini_ = v;
  if (const char* v = getenv("ODBCINI")) had_ini_ = true, saved_ini_ = v;
  setenv("ODBCSYSINI", directory_.c_str(), 1);
  setenv("ODBCINI", user_ini().c_str(), 1);
  Append(directory_ / "odbcinst.ini", "");
  Append(directory_ / "odbc.ini", "");
  Append(user_ini(), "");
}

OdbcSandbox::~OdbcSandbox() {
  if (had_sysini_) setenv("ODBCSYSINI", saved_sysini_.c_str(), 1); else unsetenv("ODBCSYSINI");
  if (had_ini_) setenv("ODBCINI", saved_ini_.c_str(), 1); else unsetenv("ODBCINI");
  std::error_code ignored;
  std::filesystem::remove_all(directory_, ignored);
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
