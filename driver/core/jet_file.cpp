#include "driver/core/jet_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "jet/format.h"

namespace herbal::driver {
namespace {

// The fewest pages a readable file has: page 0, the global usage map on
// page 1, the catalog's definition on page 2 and at least one data page.
constexpr uint32_t kMinPages = 4;

FileIdentity IdentityOf(const struct stat& st) {
  FileIdentity id;
  id.device = st.st_dev;
  id.inode = st.st_ino;
  id.size = st.st_size;
  id.mtime_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return id;
}

}  // namespace

herbal::Status StatFile(const std::string& path, FileIdentity* out) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) {
      return Status::NotFound("database file not found: " + path);
    }
    return Status::IOError("cannot read database file " + path + ": " + std::strerror(errno));
  }
  if (S_ISDIR(st.st_mode)) {
    return Status::InvalidArgument("not an Access file: " + path + " is a directory");
  }
  *out = IdentityOf(st);
  return Status::OK();
}

herbal::Status JetFile::Open(const std::string& path, std::u16string_view password,
                             std::unique_ptr<JetFile>* out) {
  std::unique_ptr<JetFile> file(new JetFile);
  file->path_ = path;
  HERBAL_RETURN_IF_ERROR(StatFile(path, &file->identity_));
  file->fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file->fd_ < 0) {
    if (errno == ENOENT) return Status::NotFound("database file not found: " + path);
    return Status::IOError("cannot open database file " + path + ": " + std::strerror(errno));
  }
  // fstat after open: the identity must describe the file actually read.
  HERBAL_RETURN_IF_ERROR(file->CurrentIdentity(&file->identity_));
  std::string page0(std::min<int64_t>(file->identity_.size, jet::jet4::kPageSize), '\0');
  ssize_t got = ::pread(file->fd_, page0.data(), page0.size(), 0);
  if (got < 0) {
    return Status::IOError("cannot read database file " + path + ": " + std::strerror(errno));
  }
  page0.resize(static_cast<size_t>(got));
  herbal::Status header_status = jet::ReadJetHeader(page0, &file->header_);
  if (header_status.code() == Status::Code::kNotSupported) {
    return Status::NotSupported("password-protected Jet 3 file: not supported");
  }
  if (header_status.code() == Status::Code::kCorruption) {
    return Status::Corruption("damaged Access file: " + header_status.message());
  }
  HERBAL_RETURN_IF_ERROR(header_status);
  HERBAL_RETURN_IF_ERROR(MakePageCipher(page0, file->header_, password, &file->cipher_));
  file->page_size_ = jet::LayoutFor(file->jet3()).page_size;
  const int64_t size = file->identity_.size;
  if (size % file->page_size_ != 0) {
    return Status::Corruption("damaged Access file: its size of " + std::to_string(size) +
                              " bytes is not a multiple of the page size " +
                              std::to_string(file->page_size_));
  }
  if (size / file->page_size_ < kMinPages) {
    return Status::Corruption("damaged Access file: only " +
                              std::to_string(size / file->page_size_) + " pages");
  }
  if (size / file->page_size_ > 0xFFFFFF) {
    return Status::Corruption("damaged Access file: more pages than a page number can address");
  }
  file->page_count_ = static_cast<uint32_t>(size / file->page_size_);
  *out = std::move(file);
  return Status::OK();
}

std::string JetFile::OpenFileName() const { return "/proc/self/fd/" + std::to_string(fd_); }

herbal::Status JetFile::CurrentIdentity(FileIdentity* out) const {
  struct stat st;
  if (::fstat(fd_, &st) != 0) {
    return Status::IOError("cannot read database file " + path_ + ": " + std::strerror(errno));
  }
  *out = IdentityOf(st);
  return Status::OK();
}

JetFile::~JetFile() {
  if (fd_ >= 0) ::close(fd_);
}

herbal::Status JetFile::ReadPage(uint32_t page, std::string* out) const {
  return ReadPages(page, 1, out);
}

herbal::Status JetFile::ReadPages(uint32_t first, uint32_t count, std::string* out) const {
  const uint64_t end = uint64_t{first} + count;
  if (end > page_count_) {
    const uint64_t page = std::max<uint64_t>(first, page_count_);
    return Status::Corruption("damaged Access file: page " + std::to_string(page) +
                              " lies past the end of the file (" + std::to_string(page_count_) +
                              " pages)");
  }
  const size_t bytes = size_t{count} * page_size_;
  out->resize(bytes);
  size_t done = 0;
  while (done < bytes) {
    ssize_t got = ::pread(fd_, out->data() + done, bytes - done,
                          static_cast<off_t>(first) * page_size_ + static_cast<off_t>(done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return Status::IOError("cannot read page " + std::to_string(first + done / page_size_) +
                             " of " + path_ + ": " + std::strerror(errno));
    }
    if (got == 0) {
      return Status::Corruption("damaged Access file: page " +
                                std::to_string(first + done / page_size_) +
                                " is cut short (the file shrank while being read)");
    }
    done += static_cast<size_t>(got);
  }
  if (cipher_ != nullptr) {
    for (uint32_t k = 0; k < count; ++k) {
      if (first + k == 0) continue;  // page 0 is stored plain
      HERBAL_RETURN_IF_ERROR(
          cipher_->Decrypt(first + k, out->data() + size_t{k} * page_size_, page_size_));
    }
  }
  return Status::OK();
}

}  // namespace herbal::driver
