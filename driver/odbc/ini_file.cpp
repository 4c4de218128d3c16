#include "driver/odbc/ini_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

#include "common/ascii.h"
#include "driver/odbc/text.h"

namespace herbal::odbc {
namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

std::string KeyLine(const KeywordValue& pair) { return pair.keyword + "=" + pair.value + "\n"; }

herbal::Status Errno(const std::string& what, const std::string& path) {
  return herbal::Status::IOError(what + " " + path + ": " + std::strerror(errno));
}

// A file descriptor closed on every way out.
struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

herbal::Status ReadAll(const std::string& path, std::string* text, struct stat* st, bool* exists) {
  Descriptor file;
  file.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  *exists = file.fd >= 0;
  if (!*exists) return errno == ENOENT ? herbal::Status::OK() : Errno("cannot read", path);
  if (::fstat(file.fd, st) != 0) return Errno("cannot read", path);
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(file.fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Errno("cannot read", path);
    if (n == 0) return herbal::Status::OK();
    text->append(buffer, static_cast<size_t>(n));
  }
}

herbal::Status WriteAll(int fd, std::string_view bytes, const std::string& path) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Errno("cannot write", path);
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return herbal::Status::OK();
}

}  // namespace

IniText::Line IniText::Parse(std::string text) {
  Line line{std::move(text), Kind::kBlankOrComment, {}};
  std::string_view rest = line.text;
  while (!rest.empty() && IsSpace(rest.front())) rest.remove_prefix(1);
  if (rest.empty() || rest.front() == '#' || rest.front() == ';') return line;
  if (rest.front() == '[') {
    line.kind = Kind::kSection;
    rest.remove_prefix(1);
    line.name = std::string(Trim(rest.substr(0, rest.find(']'))));
  } else {
    line.kind = Kind::kKey;
    line.name = std::string(Trim(rest.substr(0, rest.find('='))));
  }
  return line;
}

IniText::IniText(std::string_view text) {
  while (!text.empty()) {
    size_t end = text.find('\n');
    end = end == std::string_view::npos ? text.size() : end + 1;
    lines_.push_back(Parse(std::string(text.substr(0, end))));
    text.remove_prefix(end);
  }
}

size_t IniText::SectionEnd(size_t header) const {
  size_t end = header + 1;
  for (size_t i = header + 1; i < lines_.size() && lines_[i].kind != Kind::kSection; ++i) {
    if (lines_[i].kind == Kind::kKey) end = i + 1;
  }
  return end;
}

bool IniText::HasSection(std::string_view name) const {
  for (const Line& line : lines_) {
    if (line.kind == Kind::kSection && EqualsIgnoringAsciiCase(line.name, name)) return true;
  }
  return false;
}

void IniText::ReplaceSection(std::string_view name, const std::vector<KeywordValue>& pairs) {
  size_t header = lines_.size();
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].kind == Kind::kSection && EqualsIgnoringAsciiCase(lines_[i].name, name)) {
      header = i;
      break;
    }
  }
  if (header == lines_.size()) {
    if (!lines_.empty() && lines_.back().text.back() != '\n') lines_.back().text += '\n';
    if (!lines_.empty() && !Trim(lines_.back().text).empty()) lines_.push_back(Parse("\n"));
    header = lines_.size();
    std::string line(1, '[');
    line.append(name).append("]\n");
    lines_.push_back(Parse(line));
  } else {
    // Later sections of that name first, so that `header` stays valid.
    for (size_t i = lines_.size(); i-- > header + 1;) {
      if (lines_[i].kind == Kind::kSection && EqualsIgnoringAsciiCase(lines_[i].name, name)) {
        lines_.erase(lines_.begin() + static_cast<ptrdiff_t>(i),
                     lines_.begin() + static_cast<ptrdiff_t>(SectionEnd(i)));
      }
    }
    const size_t end = SectionEnd(header);
    for (size_t i = end; i-- > header + 1;) {
      if (lines_[i].kind == Kind::kKey) lines_.erase(lines_.begin() + static_cast<ptrdiff_t>(i));
    }
    if (lines_[header].text.back() != '\n') lines_[header].text += '\n';
  }
  std::vector<Line> keys;
  for (const KeywordValue& pair : pairs) keys.push_back(Parse(KeyLine(pair)));
  lines_.insert(lines_.begin() + static_cast<ptrdiff_t>(header + 1), keys.begin(), keys.end());
}

void IniText::SetKeys(std::string_view name, const std::vector<KeywordValue>& pairs) {
  size_t header = 0;
  while (header < lines_.size() && !(lines_[header].kind == Kind::kSection &&
                                     EqualsIgnoringAsciiCase(lines_[header].name, name))) {
    ++header;
  }
  if (header == lines_.size()) return;
  for (const KeywordValue& pair : pairs) {
    const size_t end = SectionEnd(header);
    size_t at = header + 1;
    while (at < end && !(lines_[at].kind == Kind::kKey &&
                         EqualsIgnoringAsciiCase(lines_[at].name, Trim(pair.keyword)))) {
      ++at;
    }
    if (at < end) {
      lines_[at] = Parse(KeyLine(pair));
    } else {
      if (lines_[end - 1].text.back() != '\n') lines_[end - 1].text += '\n';
      lines_.insert(lines_.begin() + static_cast<ptrdiff_t>(end), Parse(KeyLine(pair)));
    }
  }
}

void IniText::RemoveSection(std::string_view name) {
  for (size_t i = lines_.size(); i-- > 0;) {
    if (lines_[i].kind == Kind::kSection && EqualsIgnoringAsciiCase(lines_[i].name, name)) {
      lines_.erase(lines_.begin() + static_cast<ptrdiff_t>(i),
                   lines_.begin() + static_cast<ptrdiff_t>(SectionEnd(i)));
    }
  }
}

std::string IniText::text() const {
  std::string out;
  for (const Line& line : lines_) out += line.text;
  return out;
}

herbal::Status CheckIniPair(const KeywordValue& pair) {
  if (pair.keyword.find_first_of("\r\n") != std::string::npos) {
    return herbal::Status::InvalidArgument(
        "a keyword holds a line break, which odbc.ini cannot keep");
  }
  if (pair.value.find_first_of("\r\n") != std::string::npos) {
    return herbal::Status::InvalidArgument("the value of " + pair.keyword +
                                           " holds a line break, which odbc.ini cannot keep");
  }
  const size_t length = KeyLine(pair).size();
  if (length > kMaxIniLine) {
    return herbal::Status::InvalidArgument(
        "the value of " + pair.keyword + " is too long for odbc.ini (a line of " +
        std::to_string(length) + " bytes; at most " + std::to_string(kMaxIniLine) + ")");
  }
  return herbal::Status::OK();
}

// Takes an exclusive flock on `target` itself, waiting until `deadline`: the
// file is opened (created empty, mode 0600, when missing; *created tells) and
// locked, and the lock holds only while the path still names that file. A
// holder before us renames its new file over it, so a lock won on a file that
// is no longer there is given up and taken again on the new one.
herbal::Status LockFile(const std::string& target, std::chrono::steady_clock::time_point deadline,
                        Descriptor* lock, bool* created) {
  for (;;) {
    Descriptor file;
    *created = false;
    file.fd = ::open(target.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (file.fd >= 0) {
      *created = true;
    } else if (errno == EEXIST) {
      file.fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (file.fd < 0) return Errno("cannot open", target);
    while (::flock(file.fd, LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK && errno != EINTR) return Errno("cannot lock", target);
      if (std::chrono::steady_clock::now() >= deadline) {
        return herbal::Status::IOError("another program is changing " + target +
                                       ": its lock is still held");
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    struct stat held {
    }, named{};
    if (::fstat(file.fd, &held) != 0) return Errno("cannot lock", target);
    if (::stat(target.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino) {
      std::swap(lock->fd, file.fd);
      return herbal::Status::OK();
    }
  }
}

herbal::Status UpdateIniFile(const std::string& path, bool force_mode, mode_t mode,
                             int lock_wait_ms,
                             const std::function<herbal::Status(IniText*)>& edit) {
  std::string target = path;
  if (char* real = ::realpath(path.c_str(), nullptr)) {
    target = real;
    std::free(real);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(lock_wait_ms);
  Descriptor lock;
  bool created = false;
  HERBAL_RETURN_IF_ERROR(LockFile(target, deadline, &lock, &created));
  // The empty file made to hold the lock goes again when nothing is written.
  bool written = false;
  struct RemoveUnwritten {
    const std::string& path;
    const bool& created;
    const bool& written;
    ~RemoveUnwritten() {
      if (created && !written) ::unlink(path.c_str());
    }
  } remove_unwritten{target, created, written};

  std::string old_text;
  struct stat old {};
  bool exists = false;
  HERBAL_RETURN_IF_ERROR(ReadAll(target, &old_text, &old, &exists));
  exists = exists && !created;
  IniText ini(old_text);
  HERBAL_RETURN_IF_ERROR(edit(&ini));
  const std::string text = ini.text();

  std::string temp = target + ".tmp-XXXXXX";
  Descriptor out;
  out.fd = ::mkstemp(temp.data());  // mode 0600 from the start
  if (out.fd < 0) return Errno("cannot create a temporary file beside", target);
  auto fail = [&](herbal::Status status) {
    ::unlink(temp.c_str());
    return status;
  };
  const mode_t new_mode = force_mode ? mode : exists ? (old.st_mode & 07777) : 0644;
  if (::fchmod(out.fd, new_mode) != 0) return fail(Errno("cannot set the mode of", temp));
  if (exists && ::geteuid() == 0 && ::fchown(out.fd, old.st_uid, old.st_gid) != 0) {
    return fail(Errno("cannot keep the owner of", target));
  }
  if (herbal::Status s = WriteAll(out.fd, text, temp); !s.ok()) return fail(s);
  if (::fsync(out.fd) != 0) return fail(Errno("cannot write", temp));
  if (::close(out.fd) != 0) {
    out.fd = -1;
    return fail(Errno("cannot write", temp));
  }
  out.fd = -1;
  if (::rename(temp.c_str(), target.c_str()) != 0) return fail(Errno("cannot replace", target));
  written = true;
  return herbal::Status::OK();
}

}  // namespace herbal::odbc
