// An OutputFile held in memory, for tests and benchmarks: the bytes written,
// and whether Commit() was called.
#ifndef HERBAL_WRITER_MEMORY_FILE_H_
#define HERBAL_WRITER_MEMORY_FILE_H_

#include <string>

#include "writer/output_file.h"

namespace herbal::writer {

class MemoryFile : public OutputFile {
 public:
  herbal::Status WriteAt(uint64_t offset, std::string_view bytes) override {
    if (contents_.size() < offset + bytes.size()) contents_.resize(offset + bytes.size());
    contents_.replace(offset, bytes.size(), bytes);
    return Status::OK();
  }
  herbal::Status Commit() override {
    committed_ = true;
    return Status::OK();
  }

  const std::string& contents() const { return contents_; }
  bool committed() const { return committed_; }

 private:
  std::string contents_;
  bool committed_ = false;
};

}  // namespace herbal::writer

#endif  // HERBAL_WRITER_MEMORY_FILE_H_
