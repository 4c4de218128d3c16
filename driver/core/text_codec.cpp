#include "driver/core/text_codec.h"

#include <unicode/ucnv.h>

#include "common/gb18030.h"

namespace herbal::driver {

std::u16string DecodeJet4Text(std::string_view bytes) {
  std::u16string out;
  size_t i = 0;
  bool compressed = false;
  if (bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFF &&
      static_cast<uint8_t>(bytes[1]) == 0xFE) {
    compressed = true;
    i = 2;
  }
  out.reserve(compressed ? bytes.size() : bytes.size() / 2);
  if (!compressed) {
    for (; i + 1 < bytes.size(); i += 2) {
      out.push_back(static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) |
                                          (static_cast<uint8_t>(bytes[i + 1]) << 8)));
    }
    if (i < bytes.size()) out.push_back(u'\uFFFD');
    return out;
  }
  while (i < bytes.size()) {
    const uint8_t b = static_cast<uint8_t>(bytes[i]);
    if (b == 0) {
      compressed = !compressed;
      ++i;
    } else if (compressed) {
      out.push_back(static_cast<char16_t>(b));
      ++i;
    } else if (i + 1 < bytes.size()) {
      out.push_back(static_cast<char16_t>(b | (static_cast<uint8_t>(bytes[i + 1]) << 8)));
      i += 2;
    } else {
      out.push_back(u'\uFFFD');
      ++i;
    }
  }
  return out;
}

Status CodePageDecoder::Create(int code_page, std::unique_ptr<CodePageDecoder>* out) {
  std::unique_ptr<CodePageDecoder> d(new CodePageDecoder);
  d->code_page_ = code_page;
  if (code_page != 936) {
    UErrorCode err = U_ZERO_ERROR;
    std::string name = "windows-" + std::to_string(code_page);
    d->converter_ = ucnv_open(name.c_str(), &err);
    if (U_FAILURE(err) || d->converter_ == nullptr) {
      return Status::InvalidArgument("unknown code page " + std::to_string(code_page));
    }
  }
  *out = std::move(d);
  return Status::OK();
}

CodePageDecoder::~CodePageDecoder() {
  if (converter_ != nullptr) ucnv_close(converter_);
}

std::u16string CodePageDecoder::Decode(std::string_view bytes) const {
  if (converter_ == nullptr) return Gb18030ToUtf16(bytes);
  std::u16string out(bytes.size() * 2 + 2, u'\0');
  UErrorCode err = U_ZERO_ERROR;
  ucnv_resetToUnicode(converter_);
  int32_t n = ucnv_toUChars(converter_, out.data(), static_cast<int32_t>(out.size()), bytes.data(),
                            static_cast<int32_t>(bytes.size()), &err);
  if (U_FAILURE(err)) return std::u16string(bytes.size(), u'\uFFFD');
  out.resize(static_cast<size_t>(n));
  return out;
}

}  // namespace herbal::driver
