#include "common/gb18030.h"

#include <unicode/ucnv.h>

#include <memory>

namespace herbal {
namespace {

struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// ICU converters keep state and are not thread-safe: each thread opens its
// own. Null when ICU has none.
UConverter* Gb18030() {
  thread_local Converter converter = [] {
    UErrorCode status = U_ZERO_ERROR;
    Converter c(ucnv_open("GB18030", &status));
    if (U_FAILURE(status)) c.reset();
    return c;
  }();
  return converter.get();
}

Status IcuFailure(const char* what, UErrorCode status) {
  return Status::NotSupported(std::string(what) + " failed in ICU: " + u_errorName(status));
}

}  // namespace

Status DecodeGb18030(std::string_view bytes, std::u16string* out) {
  if (bytes.empty()) {
    out->clear();
    return Status::OK();
  }
  UConverter* conv = Gb18030();
  if (conv == nullptr) return Status::NotSupported("ICU has no GB18030 converter");
  ucnv_reset(conv);
  std::u16string text(bytes.size() + 1, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t n = ucnv_toUChars(conv, text.data(), static_cast<int32_t>(text.size()), bytes.data(),
                            static_cast<int32_t>(bytes.size()), &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    status = U_ZERO_ERROR;
    text.resize(n + 1);
    ucnv_reset(conv);
    n = ucnv_toUChars(conv, text.data(), static_cast<int32_t>(text.size()), bytes.data(),
                      static_cast<int32_t>(bytes.size()), &status);
  }
  if (U_FAILURE(status)) return IcuFailure("GB18030 decoding", status);
  text.resize(n);
  *out = std::move(text);
  return Status::OK();
}

Status EncodeGb18030(std::u16string_view text, std::string* out) {
  if (text.empty()) {
    out->clear();
    return Status::OK();
  }
  UConverter* conv = Gb18030();
  if (conv == nullptr) return Status::NotSupported("ICU has no GB18030 converter");
  ucnv_reset(conv);
  std::string bytes(text.size() * 4 + 1, '\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t n = ucnv_fromUChars(conv, bytes.data(), static_cast<int32_t>(bytes.size()), text.data(),
                              static_cast<int32_t>(text.size()), &status);
  if (U_FAILURE(status)) return IcuFailure("GB18030 encoding", status);
  bytes.resize(n);
  *out = std::move(bytes);
  return Status::OK();
}

}  // namespace herbal
