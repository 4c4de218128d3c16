#include "common/gb18030.h"

#include <unicode/ucnv.h>

#include <memory>
#include <stdexcept>

namespace herbal {
namespace {

struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// ICU converters keep state and are not thread-safe: each thread opens its own.
UConverter* Gb18030() {
  thread_local Converter converter = [] {
    UErrorCode status = U_ZERO_ERROR;
    Converter c(ucnv_open("GB18030", &status));
    if (U_FAILURE(status)) throw std::runtime_error("ICU has no GB18030 converter");
    return c;
  }();
  return converter.get();
}

}  // namespace

std::u16string Gb18030ToUtf16(std::string_view bytes) {
  if (bytes.empty()) return {};
  UConverter* conv = Gb18030();
  ucnv_reset(conv);
  std::u16string out(bytes.size() + 1, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t n = ucnv_toUChars(conv, out.data(), static_cast<int32_t>(out.size()), bytes.data(),
                            static_cast<int32_t>(bytes.size()), &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    status = U_ZERO_ERROR;
    out.resize(n + 1);
    ucnv_reset(conv);
    n = ucnv_toUChars(conv, out.data(), static_cast<int32_t>(out.size()), bytes.data(),
                      static_cast<int32_t>(bytes.size()), &status);
  }
  if (U_FAILURE(status)) throw std::runtime_error("GB18030 decoding failed");
  out.resize(n);
  return out;
}

std::string Utf16ToGb18030(std::u16string_view text) {
  if (text.empty()) return {};
  UConverter* conv = Gb18030();
  ucnv_reset(conv);
  std::string out(text.size() * 4 + 1, '\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t n = ucnv_fromUChars(conv, out.data(), static_cast<int32_t>(out.size()), text.data(),
                              static_cast<int32_t>(text.size()), &status);
  if (U_FAILURE(status)) throw std::runtime_error("GB18030 encoding failed");
  out.resize(n);
  return out;
}

}  // namespace herbal
