#include "program/DataSource.h"

#include <unistd.h>

#include <fstream>
#include <optional>
#include <string>

#include "common/SysUtils.h"
#include "common/unicode.h"
#include "herbal/shipped_password.h"

namespace herbal::program {
namespace {

bool IsLeadByte(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }
bool IsDigit(unsigned char byte) { return byte >= 0x30 && byte <= 0x39; }

// The length of the GB18030 character that `text` starts with when it is a
// valid double-byte (lead, trail) or four-byte (lead, digit, lead, digit)
// one; 1 otherwise.
size_t MultiByteLength(std::string_view text) {
  auto at = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  if (text.size() < 2 || !IsLeadByte(at(0))) return 1;
  if ((at(1) >= 0x40 && at(1) <= 0x7E) || (at(1) >= 0x80 && at(1) <= 0xFE)) return 2;
  if (text.size() >= 4 && IsDigit(at(1)) && IsLeadByte(at(2)) && IsDigit(at(3))) return 4;
  return 1;
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

AnsiString FromUtf8(std::string_view bytes) {
  std::optional<std::u16string> text = Utf8ToUtf16(bytes);
  return text ? Utf16ToGb18030(*text) : AnsiString(bytes);
}

// The running executable as the system names it (bytes as the file system
// holds them), or empty when /proc does not tell.
std::filesystem::path ExecutableFile() {
  std::string buffer(4096, '\0');
  for (;;) {
    ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return {};
    if (static_cast<size_t>(length) < buffer.size()) {
      buffer.resize(static_cast<size_t>(length));
      return buffer;
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

std::string DatabaseDirectory(std::string_view path) {
  // Scan character by character so that the trail byte of a double-byte
  // character is never taken for a separator.
  size_t last = std::string_view::npos;
  bool previous_is_separator = false, last_follows_separator = false;
  for (size_t i = 0; i < path.size();) {
    if (size_t length = MultiByteLength(path.substr(i)); length > 1) {
      i += length;
      previous_is_separator = false;
      continue;
    }
    if (path[i] == '/') {
      last = i;
      last_follows_separator = previous_is_separator;
    }
    previous_is_separator = path[i] == '/';
    ++i;
  }
  if (last == std::string_view::npos) return {};
  if (last > 0 && !last_follows_separator) return std::string(path.substr(0, last));
  return std::string(path.substr(0, last + 1));
}

std::string ExecutablePath() { return ExecutableFile().string(); }

std::vector<dataaccess::AttributePiece> DataSourceAttributes(std::string_view directory,
                                                             const AnsiString& password) {
  if (directory.find_first_of("\r\n;") != std::string_view::npos) {
    throw Exception(
        Utf16ToGb18030(u"程序所在文件夹的名称含有换行符或分号（;），无法登记数据源 TRQORVA。"
                       u"请把程序放到名称中没有这两种字符的文件夹里再启动"));
  }
  if (password.find(';') != AnsiString::npos) {
    throw Exception(
        "The database password setting contains a semicolon, which the "
        "data source cannot hold");
  }
  return {{"DSN=TRQORVA;DBQ="},
          {std::string(directory), true},
          {"/TR_QORVA.mdb;DefaultDir="},
          {std::string(directory), true},
          {";FIL=MS Access;MaxBufferSize=2048;PageTimeout=5;Description=TavrelQorva" +
           Utf16ToGb18030(u"系统") + ";PWD="},
          {password}};
}

AnsiString DatabasePassword(const std::filesystem::path& settings_file) {
  std::ifstream in(settings_file, std::ios::binary);
  std::string line;
  bool in_database_section = false;
  while (std::getline(in, line)) {
    std::string_view text = TrimBlanks(line);
    if (!text.empty() && text.front() == '[') {
      in_database_section = text == "[Database]";
      continue;
    }
    size_t equals = text.find('=');
    if (!in_database_section || equals == std::string_view::npos) continue;
    if (TrimBlanks(text.substr(0, equals)) == "Password") {
      return FromUtf8(TrimBlanks(text.substr(equals + 1)));
    }
  }
  return DefaultDatabasePassword();
}

AnsiString DefaultDatabasePassword() { return FromUtf8(kShippedDatabasePassword); }

std::filesystem::path SettingsFile() {
  std::filesystem::path executable = ExecutableFile();
  if (executable.empty()) return {};
  return executable.parent_path() / "Project1.ini";
}

}  // namespace herbal::program
