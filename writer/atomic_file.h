// An OutputFile on disk that is saved atomically: bytes go to a temporary
// file beside the target ("<path>.tmp-XXXXXX"), which Commit() flushes to disk
// and renames over the target. Until then the target is untouched; an
// uncommitted file is deleted by the destructor.
#ifndef HERBAL_WRITER_ATOMIC_FILE_H_
#define HERBAL_WRITER_ATOMIC_FILE_H_

#include <memory>
#include <string>

#include "writer/output_file.h"

namespace herbal::writer {

class AtomicFile : public OutputFile {
 public:
  // Creates the temporary file for `path`. Returns IOError naming the path
  // when the directory does not exist or is not writable.
  static herbal::Status Open(const std::string& path, std::unique_ptr<OutputFile>* file);

  ~AtomicFile() override;
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  herbal::Status WriteAt(uint64_t offset, std::string_view bytes) override;
  herbal::Status Commit() override;

 private:
  AtomicFile(std::string path, std::string temp_path, int fd)
      : path_(std::move(path)), temp_path_(std::move(temp_path)), fd_(fd) {}

  std::string path_;
  std::string temp_path_;
  int fd_;
  bool committed_ = false;
};

}  // namespace herbal::writer

#endif  // HERBAL_WRITER_ATOMIC_FILE_H_
