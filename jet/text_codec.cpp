#include "jet/text_codec.h"

#include <unicode/ucnv.h>

#include <cstdio>

#include "common/gb18030.h"
#include "jet/coding.h"

namespace herbal::jet {

std::u16string DecodeJet4Text(std::string_view bytes, CutUnit cut) {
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
    if (i < bytes.size() && cut == CutUnit::kReplace) out.push_back(u'\uFFFD');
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
      if (cut == CutUnit::kReplace) out.push_back(u'\uFFFD');
      ++i;
    }
  }
  return out;
}

std::string Utf16LeBytes(std::u16string_view units) {
  std::string out(2 * units.size(), '\0');
  for (size_t i = 0; i < units.size(); ++i) PutU16(out.data() + 2 * i, units[i]);
  return out;
}

Status EncodeJet4Text(std::u16string_view units, std::string* out) {
  if (units.empty() || units.front() != 0xFEFF) {
    *out = Utf16LeBytes(units);
    return Status::OK();
  }
  for (char16_t unit : units) {
    if ((unit & 0xFF) == 0) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(unit));
      return Status::InvalidArgument(std::string("value starts with U+FEFF and contains U+") + hex +
                                     ", which the file format cannot store together");
    }
  }
  *out = std::string("\xFF\xFE\x00", 3) + Utf16LeBytes(units);
  return Status::OK();
}

Status CodePageDecoder::Create(int code_page, std::unique_ptr<CodePageDecoder>* out) {
  std::unique_ptr<CodePageDecoder> d(new CodePageDecoder);
  d->code_page_ = code_page;
  if (code_page == 936) {
    std::u16string probe;
    HERBAL_RETURN_IF_ERROR(DecodeGb18030("936", &probe));
  } else {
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
  if (converter_ == nullptr) {
    std::u16string text;
    if (!DecodeGb18030(bytes, &text).ok()) return std::u16string(bytes.size(), u'\uFFFD');
    return text;
  }
  std::u16string out(bytes.size() * 2 + 2, u'\0');
  UErrorCode err = U_ZERO_ERROR;
  ucnv_resetToUnicode(converter_);
  int32_t n = ucnv_toUChars(converter_, out.data(), static_cast<int32_t>(out.size()), bytes.data(),
                            static_cast<int32_t>(bytes.size()), &err);
  if (U_FAILURE(err)) return std::u16string(bytes.size(), u'\uFFFD');
  out.resize(static_cast<size_t>(n));
  return out;
}

}  // namespace herbal::jet
