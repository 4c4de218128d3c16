// The base of the three handle kinds. Each kind has its own magic value,
// checked by every exported function before anything else and overwritten
// when the handle is freed, so a stale or foreign handle yields
// SQL_INVALID_HANDLE instead of a crash (as far as the memory is still
// readable, which the driver manager's own handle checks make sure of).
#ifndef HERBAL_DRIVER_ODBC_HANDLE_H_
#define HERBAL_DRIVER_ODBC_HANDLE_H_

#include <cstdint>

#include "driver/odbc/diagnostics.h"

namespace herbal::odbc {

class Handle {
 public:
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  Diagnostics& diagnostics() { return diagnostics_; }

  // The handle behind an ODBC handle value when it is a live `T`, else nullptr.
  template <typename T>
  static T* As(void* handle) {
    if (handle == nullptr) return nullptr;
    T* object = static_cast<T*>(static_cast<Handle*>(handle));
    return object->magic_ == T::kMagic ? object : nullptr;
  }

 protected:
  explicit Handle(uint32_t magic) : magic_(magic) {}
  ~Handle() { magic_ = kFreedMagic; }

 private:
  static constexpr uint32_t kFreedMagic = 0xDEADF4EE;

  volatile uint32_t magic_;
  Diagnostics diagnostics_;
};

}  // namespace herbal::odbc

#endif  // HERBAL_DRIVER_ODBC_HANDLE_H_
