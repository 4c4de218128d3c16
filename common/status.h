// A result of an operation in the file writer and the driver core: OK, or an
// error kind with a message for a person. Cheap to copy and to return.
//
// The kinds are few on purpose: the ODBC boundary maps each kind to one
// SQLSTATE in a single table, so a new kind means a new row there.
#ifndef HERBAL_COMMON_STATUS_H_
#define HERBAL_COMMON_STATUS_H_

#include <string>
#include <string_view>
#include <utility>

namespace herbal {

class [[nodiscard]] Status {
 public:
  enum class Code {
    kOk = 0,
    kNotFound,         // a file or data source that does not exist
    kCorruption,       // a file whose structures contradict the format
    kNotSupported,     // valid input this code does not handle
    kInvalidArgument,  // input that breaks a stated rule (bad CSV, bad value)
    kIOError,          // the operating system refused a read or write
    kSyntaxError,      // SQL text that does not parse
    kAccessDenied,     // a database password that does not match
    kReadOnly,         // a statement that would change the database
    kUnknownTable,     // a statement names a table the database does not have
    kUnknownColumn,    // a statement names a column its table does not have
    kTimeout,          // a statement stopped when it ran past its time limit
    kCancelled,        // a statement stopped because another thread cancelled it
    kResourceLimit,    // a statement stopped at a memory or size limit of its connection
  };

  Status() = default;  // OK

  static Status OK() { return Status(); }
  static Status NotFound(std::string_view msg) { return Status(Code::kNotFound, msg); }
  static Status Corruption(std::string_view msg) { return Status(Code::kCorruption, msg); }
  static Status NotSupported(std::string_view msg) { return Status(Code::kNotSupported, msg); }
  static Status InvalidArgument(std::string_view msg) {
    return Status(Code::kInvalidArgument, msg);
  }
  static Status IOError(std::string_view msg) { return Status(Code::kIOError, msg); }
  static Status SyntaxError(std::string_view msg) { return Status(Code::kSyntaxError, msg); }
  static Status AccessDenied(std::string_view msg) { return Status(Code::kAccessDenied, msg); }
  static Status ReadOnly(std::string_view msg) { return Status(Code::kReadOnly, msg); }
  static Status UnknownTable(std::string_view msg) { return Status(Code::kUnknownTable, msg); }
  static Status UnknownColumn(std::string_view msg) { return Status(Code::kUnknownColumn, msg); }
  static Status Timeout(std::string_view msg) { return Status(Code::kTimeout, msg); }
  static Status Cancelled(std::string_view msg) { return Status(Code::kCancelled, msg); }
  static Status ResourceLimit(std::string_view msg) { return Status(Code::kResourceLimit, msg); }

  bool ok() const { return code_ == Code::kOk; }
  Code code() const { return code_; }
  // The message, in UTF-8; empty for OK.
  const std::string& message() const { return message_; }
  // "Kind: message", for logs and test failures.
  std::string ToString() const;

 private:
  Status(Code code, std::string_view msg) : code_(code), message_(msg) {}

  Code code_ = Code::kOk;
  std::string message_;
};

// Returns from the enclosing function when `expr` yields a non-OK Status.
#define HERBAL_RETURN_IF_ERROR(expr)                 \
  do {                                               \
    ::herbal::Status herbal_status_ = (expr);        \
    if (!herbal_status_.ok()) return herbal_status_; \
  } while (0)

}  // namespace herbal

#endif  // HERBAL_COMMON_STATUS_H_
