#include "driver/odbc/data_source.h"

#include <sys/stat.h>

#include <charconv>
#include <vector>

#include "common/ascii.h"
#include "common/gb18030.h"
#include "common/unicode.h"
#include "driver/odbc/odbc_headers.h"

namespace herbal::odbc {
namespace {

// SQLGetPrivateProfileString has no way to ask for the length, so grow the
// buffer until the value fits.
std::string ReadDataSourceKey(const std::string& dsn, const char* key, bool* found) {
  std::vector<char> buffer(1024);
  while (true) {
    int n = SQLGetPrivateProfileString(dsn.c_str(), key, "\x01", buffer.data(),
                                       static_cast<int>(buffer.size()), "odbc.ini");
    if (n < 0) n = 0;
    if (static_cast<size_t>(n) + 1 < buffer.size() || buffer.size() >= (1u << 20)) {
      std::string value(buffer.data(), static_cast<size_t>(n));
      *found = value != "\x01";
      return *found ? value : std::string();
    }
    buffer.resize(buffer.size() * 4);
  }
}

bool FileExists(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

std::string JoinPath(const std::string& dir, const std::string& file) {
  if (file.empty() || file[0] == '/' || dir.empty()) return file;
  if (dir.back() == '/') return dir + file;
  return dir + "/" + file;
}

std::string Slashes(std::string path) {
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

herbal::Status DecodePassword(const std::string& bytes, std::u16string* out) {
  // The 8-bit installer path may carry UTF-8 or the program's GB18030.
  if (std::optional<std::u16string> utf16 = Utf8ToUtf16(bytes)) {
    *out = std::move(*utf16);
    return herbal::Status::OK();
  }
  return DecodeGb18030(bytes, out);
}

}  // namespace

std::string ResolveDatabasePath(const std::string& dbq, const std::string& default_dir) {
  std::vector<std::string> candidates = {JoinPath(default_dir, dbq),
                                         JoinPath(Slashes(default_dir), Slashes(dbq))};
  std::u16string dbq_utf16, dir_utf16;
  if (!Utf8ToUtf16(dbq + default_dir) && DecodeGb18030(dbq, &dbq_utf16).ok() &&
      DecodeGb18030(default_dir, &dir_utf16).ok()) {
    std::string dbq_utf8 = Utf16ToUtf8(dbq_utf16);
    std::string dir_utf8 = Utf16ToUtf8(dir_utf16);
    candidates.push_back(JoinPath(dir_utf8, dbq_utf8));
    candidates.push_back(JoinPath(Slashes(dir_utf8), Slashes(dbq_utf8)));
  }
  for (const std::string& candidate : candidates) {
    if (FileExists(candidate)) return candidate;
  }
  return candidates.front();
}

// A limit key's value in its unit, within [min, max]; absent or empty keeps
// *out as it is.
herbal::Status ReadLimit(const KeywordList& keys, const char* key, int64_t unit, int64_t min,
                         int64_t max, int64_t* out) {
  const std::string* text = keys.Find(key);
  if (text == nullptr || text->empty()) return herbal::Status::OK();
  int64_t value = -1;
  auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (error != std::errc() || end != text->data() + text->size() || value < min || value > max) {
    return herbal::Status::InvalidArgument(std::string(key) + " must be a whole number from " +
                                           std::to_string(min) + " to " + std::to_string(max) +
                                           ", not '" + *text + "'");
  }
  *out = value * unit;
  return herbal::Status::OK();
}

herbal::Status ResolveDataSource(const KeywordList& connection_keys, DataSource* out) {
  KeywordList keys;
  if (const std::string* dsn = connection_keys.Find("DSN"); dsn != nullptr && !dsn->empty()) {
    out->name = *dsn;
    for (const char* key : {"DBQ", "DefaultDir", "PWD", "CodePage", "MaxValueSize",
                            "MaxStatementLength", "MaxCallMemory", "MaxResultSize"}) {
      bool found = false;
      std::string value = ReadDataSourceKey(*dsn, key, &found);
      if (found) keys.Set(key, value);
    }
  }
  for (const KeywordValue& pair : connection_keys.pairs()) {
    // An empty PWD= (DBD::ODBC and PHP send one when the application gives
    // no password) means "none given", as an empty SQLConnect password
    // does: it keeps the data source's password.
    if (EqualsIgnoringAsciiCase(pair.keyword, "PWD") && pair.value.empty()) continue;
    keys.Set(pair.keyword, pair.value);
  }

  const std::string* dbq = keys.Find("DBQ");
  if (dbq == nullptr || dbq->empty()) {
    if (out->name.empty()) {
      return herbal::Status::NotFound("no database file given: the connection string has no DBQ");
    }
    return herbal::Status::NotFound("the data source '" + out->name +
                                    "' names no database file (DBQ)");
  }
  const std::string* default_dir = keys.Find("DefaultDir");
  out->options.path = ResolveDatabasePath(*dbq, default_dir ? *default_dir : std::string());

  if (const std::string* pwd = keys.Find("PWD")) {
    HERBAL_RETURN_IF_ERROR(DecodePassword(*pwd, &out->options.password));
  }

  if (const std::string* code_page = keys.Find("CodePage"); code_page && !code_page->empty()) {
    int value = 0;
    auto [end, error] =
        std::from_chars(code_page->data(), code_page->data() + code_page->size(), value);
    if (error != std::errc() || end != code_page->data() + code_page->size() || value < 0) {
      return herbal::Status::InvalidArgument("CodePage must be a code page number, not '" +
                                             *code_page + "'");
    }
    out->options.code_page_override = value;
  }

  constexpr int64_t kKB = 1024, kMB = 1024 * 1024;
  driver::sql::EngineLimits& limits = out->limits;
  // SQLite holds a value's length in an int: at most 2047 MB.
  HERBAL_RETURN_IF_ERROR(ReadLimit(keys, "MaxValueSize", kMB, 1, 2047, &limits.max_value_bytes));
  HERBAL_RETURN_IF_ERROR(
      ReadLimit(keys, "MaxStatementLength", kKB, 1, 1024 * 1024, &limits.max_statement_bytes));
  HERBAL_RETURN_IF_ERROR(
      ReadLimit(keys, "MaxCallMemory", kMB, 0, 1024 * 1024, &limits.max_call_memory_bytes));
  int64_t result_bytes = static_cast<int64_t>(out->max_result_bytes);
  HERBAL_RETURN_IF_ERROR(ReadLimit(keys, "MaxResultSize", kMB, 1, 1024 * 1024, &result_bytes));
  out->max_result_bytes = static_cast<size_t>(result_bytes);
  return herbal::Status::OK();
}

}  // namespace herbal::odbc
