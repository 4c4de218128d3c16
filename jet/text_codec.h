// The text stored in Access files, decoded losslessly and encoded for Jet 4.
// Jet 4 keeps text as UTF-16LE, optionally in its compressed form; Jet 3
// keeps 8-bit text in the code page that page 0 names (or one the caller
// chooses).
#ifndef HERBAL_JET_TEXT_CODEC_H_
#define HERBAL_JET_TEXT_CODEC_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/status.h"

struct UConverter;

namespace herbal::jet {

// Decodes a Jet 4 text value. A value that starts with FF FE is in the
// compressed form: from there one byte per character (U+0000..U+00FF) until a
// 00 byte switches to two-byte UTF-16LE units, and the next 00 at a unit
// boundary switches back. Surrogate pairs pass through unchanged, so
// characters outside the BMP survive. A lone last byte of a two-byte unit
// becomes U+FFFD, or with kDropCutUnit is left out (as libmdb reads it).
enum class CutUnit { kReplace, kDrop };
std::u16string DecodeJet4Text(std::string_view bytes, CutUnit cut = CutUnit::kReplace);

// Encodes a Jet 4 text value: plain UTF-16LE, except that a value starting
// with U+FEFF would read as the compressed form (which starts FF FE); it is
// therefore written in that form, switched at once to two-byte units. A unit
// whose low byte is 0 would switch the mode back, so such a value cannot be
// stored: InvalidArgument naming the unit, *out unchanged.
herbal::Status EncodeJet4Text(std::u16string_view units, std::string* out);

// Plain UTF-16LE bytes of `units`, as names in a table definition are stored.
std::string Utf16LeBytes(std::u16string_view units);

// Decodes 8-bit text of one Windows code page.
class CodePageDecoder {
 public:
  // 936 uses GB18030 (a superset of GBK); others use ICU's converter for
  // "windows-<code_page>". InvalidArgument when ICU knows no such code page,
  // NotSupported when ICU cannot convert GB18030.
  static herbal::Status Create(int code_page, std::unique_ptr<CodePageDecoder>* out);
  ~CodePageDecoder();
  // Bytes that are not valid in the code page become U+FFFD.
  std::u16string Decode(std::string_view bytes) const;

 private:
  CodePageDecoder() = default;
  int code_page_ = 0;
  UConverter* converter_ = nullptr;
};

// Decodes text of either version.
class TextDecoder {
 public:
  // REQUIRES: jet3 implies code_page is not null.
  TextDecoder(bool jet3, std::unique_ptr<CodePageDecoder> code_page)
      : jet3_(jet3), code_page_(std::move(code_page)) {}
  std::u16string Decode(std::string_view bytes) const {
    return jet3_ ? code_page_->Decode(bytes) : DecodeJet4Text(bytes);
  }

 private:
  bool jet3_;
  std::unique_ptr<CodePageDecoder> code_page_;
};

}  // namespace herbal::jet

#endif  // HERBAL_JET_TEXT_CODEC_H_
