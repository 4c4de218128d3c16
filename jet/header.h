// Page 0 of an Access file: the database definition page. Decodes the fields
// a reader needs (version, code page, sort order, page key, creation date,
// database password) and encodes page 0 of a new Jet 4 file.
//
// The Jet 4 password is advisory: it encrypts nothing. It is stored as
// UTF-16LE, masked with the integer part of the creation date, inside a block
// that is masked with a fixed RC4 key stream; see layout.h.
//
// The encoder lives in its own object file (header_encode.cpp), so that a
// reader linking this library statically carries no code that writes page 0.
#ifndef HERBAL_JET_HEADER_H_
#define HERBAL_JET_HEADER_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/status.h"

namespace herbal::jet {

struct JetHeader {
  int version = 1;  // byte 0x14: 0 Jet 3, 1 Jet 4, 2..6 ACE (read as Jet 4)
  uint16_t code_page = 1252;
  uint16_t sort_order = 2052;  // LCID: 2052 Chinese (PRC), 1033 General
  uint32_t db_key = 0;         // non-zero: pages >= 1 are encoded (page_encoding.h)
  double creation_date = 0;    // OLE date, days since 1899-12-30
  std::u16string password;     // empty = none
};

// Decodes page 0; `page0` needs at least the first 0xA0 bytes. Returns OK and
// fills *out, or InvalidArgument "not an Access file: ..." for a short input,
// a bad signature or an unknown version. A Jet 3 file has no creation date
// (0 is stored) and its password is not decoded: an empty password field
// gives OK, a set one fills every other field and returns NotSupported.
herbal::Status ReadJetHeader(std::string_view page0, JetHeader* out);

// Encodes page 0 of a Jet 4 file: *page0 becomes 4096 bytes. `header.version`
// must be 1 and the password at most 20 UTF-16 code units without U+0000;
// otherwise returns InvalidArgument and leaves *page0 unchanged.
herbal::Status EncodeJetHeader(const JetHeader& header, std::string* page0);

// The two masks of page 0, for the decoder and the encoder. XOR with the RC4
// key stream of the fixed key both masks and unmasks the block at
// kHeaderMaskedStart; `block` holds kHeaderMaskedSize bytes.
void ApplyHeaderKeyStream(char* block);
// Whether `date` is an OLE date of the years 100 to 9999, whose integer part
// fits an int32 and so can make the password mask.
bool CreationDateInRange(double date);
// The 4 bytes XORed over the Jet 4 password field: the little-endian bytes of
// the int32 integer part of the creation date. REQUIRES: CreationDateInRange.
std::array<uint8_t, 4> PasswordMask(double date);
// The signature at kHeaderMagic and the format names at kHeaderFormatName.
inline constexpr std::string_view kHeaderMagicBytes("\x00\x01\x00\x00", 4);
inline constexpr std::string_view kJetFormatName("Standard Jet DB\0", 16);
inline constexpr std::string_view kAceFormatName("Standard ACE DB\0", 16);

}  // namespace herbal::jet

#endif  // HERBAL_JET_HEADER_H_
