// A read-only view of one Access file as numbered pages. Opens the file once
// and reads pages on demand with pread; never writes. Knows the page size from
// page 0 and refuses page numbers past the end of the file. The pages of an
// encoded or encrypted file are decrypted in memory as they are read
// (page_cipher.h), so every reader above sees plain pages. Whatever happens
// to the path afterwards (a new file renamed over it, say), the view reads
// the file it opened; OpenFileName() hands that same file to libmdb.
#ifndef HERBAL_DRIVER_CORE_JET_FILE_H_
#define HERBAL_DRIVER_CORE_JET_FILE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/status.h"
#include "driver/core/page_cipher.h"
#include "jet/header.h"
#include "jet/layout.h"

namespace herbal::driver {

// What identifies one state of a file on disk: a file rewritten in place or
// replaced by another one gets a different identity.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t mtime_ns = 0;
  bool operator==(const FileIdentity&) const = default;
};

// Stats `path`. NotFound when there is no such file, IOError otherwise.
herbal::Status StatFile(const std::string& path, FileIdentity* out);

class JetFile {
 public:
  // Opens `path` read-only, decodes page 0 and sets up the decryption its
  // pages need, `password` opening an Office-encrypted file (it is not
  // compared with a Jet database password here). Errors: NotFound, IOError,
  // InvalidArgument ("not an Access file: ..."), Corruption (size not a
  // multiple of the page size, or too short), and those of MakePageCipher.
  static herbal::Status Open(const std::string& path, std::u16string_view password,
                             std::unique_ptr<JetFile>* out);
  ~JetFile();
  JetFile(const JetFile&) = delete;
  JetFile& operator=(const JetFile&) = delete;

  bool jet3() const { return header_.version == jet::kVersionJet3; }
  uint32_t page_size() const { return page_size_; }
  uint32_t page_count() const { return page_count_; }
  const jet::JetHeader& header() const { return header_; }
  const FileIdentity& identity() const { return identity_; }
  const std::string& path() const { return path_; }
  // Whether the pages are decrypted with an Office password (libmdb cannot
  // read such a file; Jet's own encoding it reads itself).
  bool office_encrypted() const {
    return cipher_ != nullptr && header_.version > jet::kVersionJet4;
  }

  // A name under which this very open file can be opened again
  // ("/proc/self/fd/N"), whatever became of path() since.
  std::string OpenFileName() const;
  // The identity the open file has now (fstat): differs from identity() when
  // the file was rewritten in place after it was opened. IOError when the
  // system does not tell.
  herbal::Status CurrentIdentity(FileIdentity* out) const;

  // Reads page `page` into *out (page_size() bytes). Corruption naming the
  // page when it lies past the end of the file, IOError when the read fails.
  herbal::Status ReadPage(uint32_t page, std::string* out) const;
  // Reads `count` consecutive pages from `first` into *out with one read, as
  // ReadPage would read them one by one.
  herbal::Status ReadPages(uint32_t first, uint32_t count, std::string* out) const;

 private:
  JetFile() = default;

  std::string path_;
  int fd_ = -1;
  FileIdentity identity_;
  jet::JetHeader header_;
  uint32_t page_size_ = jet::jet4::kPageSize;
  uint32_t page_count_ = 0;
  std::unique_ptr<PageCipher> cipher_;  // null: pages stored plain
};

}  // namespace herbal::driver

#endif  // HERBAL_DRIVER_CORE_JET_FILE_H_
