#include "common/status.h"

namespace herbal {

std::string Status::ToString() const {
  const char* kind = "OK";
  switch (code_) {
    case Code::kOk:
      return "OK";
    case Code::kNotFound:
      kind = "Not found";
      break;
    case Code::kCorruption:
      kind = "Corruption";
      break;
    case Code::kNotSupported:
      kind = "Not supported";
      break;
    case Code::kInvalidArgument:
      kind = "Invalid argument";
      break;
    case Code::kIOError:
      kind = "I/O error";
      break;
    case Code::kSyntaxError:
      kind = "Syntax error";
      break;
    case Code::kAccessDenied:
      kind = "Access denied";
      break;
    case Code::kReadOnly:
      kind = "Read-only";
      break;
    case Code::kUnknownTable:
      kind = "Unknown table";
      break;
    case Code::kUnknownColumn:
      kind = "Unknown column";
      break;
    case Code::kTimeout:
      kind = "Timeout";
      break;
    case Code::kCancelled:
      kind = "Cancelled";
      break;
    case Code::kResourceLimit:
      kind = "Resource limit";
      break;
  }
  return std::string(kind) + ": " + message_;
}

}  // namespace herbal
