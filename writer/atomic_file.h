// An OutputFile on disk that is saved atomically: bytes go to a temporary
// file beside the target ("<path>.tmp-XXXXXX"), which Commit() flushes to disk
// and renames over the target. Until then the target is untouched; an
// uncommitted file is deleted by the destructor, and by the handlers of
// RemoveTemporaryFilesOnSignals when the process is interrupted. The new
// file has the mode of the target it replaces (0644 when there is none), so
// a target readable by its owner only stays so.
#ifndef HERBAL_WRITER_ATOMIC_FILE_H_
#define HERBAL_WRITER_ATOMIC_FILE_H_

#include <memory>
#include <string>

#include "writer/output_file.h"

namespace herbal::writer {

// Installs handlers for SIGINT, SIGTERM and SIGHUP that delete the
// temporary files of every AtomicFile not yet committed or destroyed, then
// end the process by the same signal. For programs (mdbwrite), not for the
// library's other users, whose signals are their own.
void RemoveTemporaryFilesOnSignals();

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
  AtomicFile(std::string path, std::string temp_path, int fd, int slot)
      : path_(std::move(path)), temp_path_(std::move(temp_path)), fd_(fd), slot_(slot) {}

  std::string path_;
  std::string temp_path_;
  int fd_;
  int slot_;  // in the signal handlers' list, or -1 (list full)
  bool committed_ = false;
};

}  // namespace herbal::writer

#endif  // HERBAL_WRITER_ATOMIC_FILE_H_
