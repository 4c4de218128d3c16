#include "driver/odbc/data_at_execution.h"

#include <cstring>

#include "driver/odbc/text.h"

namespace herbal::odbc {

DataAtExecution::DataAtExecution(const std::vector<std::optional<ParameterBinding>>& parameters,
                                 SQLLEN offset) {
  for (size_t i = 0; i < parameters.size(); ++i) {
    if (!parameters[i] || !IsDataAtExecution(*parameters[i], offset)) continue;
    Pending p;
    p.index = i;
    p.bound = *parameters[i];
    p.token = p.bound.value == nullptr
                  ? nullptr
                  : static_cast<SQLPOINTER>(static_cast<char*>(p.bound.value) + offset);
    pending_.push_back(std::move(p));
  }
}

bool DataAtExecution::Next(SQLPOINTER* token) {
  current_ = current_ == static_cast<size_t>(-1) ? 0 : current_ + 1;
  if (current_ >= pending_.size()) return false;
  if (token != nullptr) *token = pending_[current_].token;
  return true;
}

SQLRETURN DataAtExecution::Put(SQLPOINTER data, SQLLEN length, Diagnostics& diag) {
  Pending& p = pending_[current_];
  const SQLSMALLINT c_type = ParameterCType(p.bound);
  const size_t fixed = FixedCTypeSize(c_type);
  if (length == SQL_NULL_DATA) {
    if (p.put) return diag.Fail(DriverError::kConcatenateNull, "NULL after data");
    p.put = true;
    p.null = true;
    return SQL_SUCCESS;
  }
  if (p.null) return diag.Fail(DriverError::kConcatenateNull, "data after NULL");
  if (fixed != 0 && p.put) return diag.Fail(DriverError::kPiecesOfFixedValue);
  if (data == nullptr && length != 0) return diag.Fail(DriverError::kInvalidNullPointer);
  size_t bytes = 0;
  if (fixed != 0) {
    bytes = fixed;  // the length is ignored for fixed-size types
  } else if (length == SQL_NTS) {
    if (c_type == SQL_C_CHAR) {
      bytes = InputLength(static_cast<const SQLCHAR*>(data), SQL_NTS);
    } else if (c_type == SQL_C_WCHAR) {
      bytes = InputLength(static_cast<const SQLWCHAR*>(data), SQL_NTS) * sizeof(SQLWCHAR);
    } else {
      return diag.Fail(DriverError::kInvalidBufferLength, "binary data needs its length");
    }
  } else if (length < 0) {
    return diag.Fail(DriverError::kInvalidBufferLength);
  } else {
    bytes = static_cast<size_t>(length);
  }
  if (bytes != 0) p.bytes.append(static_cast<const char*>(data), bytes);
  p.put = true;
  return SQL_SUCCESS;
}

const ParameterBinding* DataAtExecution::Binding(size_t index) {
  for (Pending& p : pending_) {
    if (p.index != index) continue;
    p.sent = p.bound;
    p.length = p.null || !p.put ? SQL_NULL_DATA : static_cast<SQLLEN>(p.bytes.size());
    p.sent.value = p.bytes.data();
    p.sent.buffer_length = static_cast<SQLLEN>(p.bytes.size());
    p.sent.indicator = &p.length;
    return &p.sent;
  }
  return nullptr;
}

}  // namespace herbal::odbc
