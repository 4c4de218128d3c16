#include "writer/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace herbal::writer {
namespace {

Status Errno(const std::string& what, const std::string& path) {
  return Status::IOError(what + " " + path + ": " + std::strerror(errno));
}

}  // namespace

herbal::Status AtomicFile::Open(const std::string& path, std::unique_ptr<OutputFile>* file) {
  std::string pattern = path + ".tmp-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0) return Errno("cannot create", path);
  // mkstemp makes the file private; a database is an ordinary file.
  if (fchmod(fd, 0644) != 0) {
    close(fd);
    unlink(name.data());
    return Errno("cannot set the mode of", path);
  }
  file->reset(new AtomicFile(path, name.data(), fd));
  return Status::OK();
}

AtomicFile::~AtomicFile() {
  if (fd_ >= 0) close(fd_);
  if (!committed_) unlink(temp_path_.c_str());
}

herbal::Status AtomicFile::WriteAt(uint64_t offset, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Errno("cannot write", temp_path_);
    bytes.remove_prefix(static_cast<size_t>(n));
    offset += static_cast<uint64_t>(n);
  }
  return Status::OK();
}

herbal::Status AtomicFile::Commit() {
  if (fsync(fd_) != 0) return Errno("cannot flush", temp_path_);
  int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0) return Errno("cannot close", temp_path_);
  if (rename(temp_path_.c_str(), path_.c_str()) != 0) return Errno("cannot rename to", path_);
  committed_ = true;
  return Status::OK();
}

}  // namespace herbal::writer
