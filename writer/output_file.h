// Where the writer puts its bytes. The database file is written through this
// small interface so that the real file can be saved atomically and a test can
// inject a failing write.
#ifndef HERBAL_WRITER_OUTPUT_FILE_H_
#define HERBAL_WRITER_OUTPUT_FILE_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "common/status.h"

namespace herbal::writer {

class OutputFile {
 public:
  // Destroying a file that was not committed discards everything written.
  virtual ~OutputFile() = default;

  // Writes `bytes` at `offset`, growing the file as needed. Returns IOError
  // when the system refuses.
  virtual herbal::Status WriteAt(uint64_t offset, std::string_view bytes) = 0;

  // Makes the complete file visible under its final name. Returns IOError
  // when that fails; the final name then holds what it held before.
  virtual herbal::Status Commit() = 0;
};

// Opens an output file that will appear at `path` when committed. Returns OK
// and stores the file in *file, or IOError.
using OutputFileOpener =
    std::function<herbal::Status(const std::string& path, std::unique_ptr<OutputFile>* file)>;

}  // namespace herbal::writer

#endif  // HERBAL_WRITER_OUTPUT_FILE_H_
