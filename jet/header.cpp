#include "jet/header.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "jet/coding.h"
#include "jet/layout.h"
#include "jet/rc4.h"

namespace herbal::jet {
namespace {

// The RC4 key stream for the fixed page-0 key.
std::array<uint8_t, kHeaderMaskedSize> HeaderKeyStream() {
  std::array<uint8_t, kHeaderMaskedSize> stream{};
  Rc4(std::string_view(reinterpret_cast<const char*>(kHeaderRc4Key), sizeof kHeaderRc4Key))
      .Apply(reinterpret_cast<char*>(stream.data()), stream.size());
  return stream;
}

// The OLE date range (years 100 to 9999).
constexpr double kMinOleDate = -657434.0;
constexpr double kMaxOleDate = 2958465.999;

}  // namespace

void ApplyHeaderKeyStream(char* block) {
  static const std::array<uint8_t, kHeaderMaskedSize> stream = HeaderKeyStream();
  for (size_t i = 0; i < stream.size(); ++i) block[i] = static_cast<char>(block[i] ^ stream[i]);
}

bool CreationDateInRange(double date) {
  return std::isfinite(date) && date >= kMinOleDate && date <= kMaxOleDate;
}

std::array<uint8_t, 4> PasswordMask(double date) {
  auto whole = static_cast<uint32_t>(static_cast<int32_t>(date));
  return {static_cast<uint8_t>(whole), static_cast<uint8_t>(whole >> 8),
          static_cast<uint8_t>(whole >> 16), static_cast<uint8_t>(whole >> 24)};
}

herbal::Status ReadJetHeader(std::string_view page0, JetHeader* out) {
  if (page0.size() < kHeaderMinSize) {
    return Status::InvalidArgument("not an Access file: page 0 has " +
                                   std::to_string(page0.size()) + " bytes, at least " +
                                   std::to_string(kHeaderMinSize) + " expected");
  }
  std::string_view name = page0.substr(kHeaderFormatName, kJetFormatName.size());
  if (page0.substr(kHeaderMagic, kHeaderMagicBytes.size()) != kHeaderMagicBytes ||
      (name != kJetFormatName && name != kAceFormatName)) {
    return Status::InvalidArgument("not an Access file: bad page 0 signature");
  }
  auto version = static_cast<uint8_t>(page0[kHeaderVersion]);
  if (version > kVersionLastAce) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", version);
    return Status::InvalidArgument(std::string("not an Access file: unknown version ") + hex);
  }
  // Work on an unmasked copy, indexed by file offset.
  std::string plain(page0.substr(0, kHeaderMinSize));
  ApplyHeaderKeyStream(plain.data() + kHeaderMaskedStart);

  JetHeader header;
  header.version = version;
  header.code_page = GetU16(plain.data() + kHeaderCodePage);
  header.db_key = GetU32(plain.data() + kHeaderDbKey);
  if (version == kVersionJet3) {
    header.sort_order = GetU16(plain.data() + kHeaderJet3SortOrder);
    header.creation_date = 0;
    bool has_password = false;
    for (size_t i = 0; i < kHeaderJet3PasswordSize; ++i) {
      has_password |= plain[kHeaderPassword + i] != 0;
    }
    *out = header;
    if (has_password) {
      return Status::NotSupported("Jet 3 database passwords are not supported");
    }
    return Status::OK();
  }
  header.sort_order = GetU16(plain.data() + kHeaderSortOrder);
  header.creation_date = GetF64(plain.data() + kHeaderCreationDate);
  if (!CreationDateInRange(header.creation_date)) {
    return Status::Corruption("page 0: creation date out of range, password unreadable");
  }
  std::array<uint8_t, 4> mask = PasswordMask(header.creation_date);
  // ACE files mask the field with the low byte of the page key as well (an
  // Office-encrypted file keeps its password elsewhere and this field empty).
  if (version > kVersionJet4) {
    for (uint8_t& m : mask) m ^= static_cast<uint8_t>(header.db_key);
  }
  for (size_t i = 0; i + 1 < kHeaderPasswordSize; i += 2) {
    auto lo = static_cast<uint8_t>(plain[kHeaderPassword + i] ^ mask[i % 4]);
    auto hi = static_cast<uint8_t>(plain[kHeaderPassword + i + 1] ^ mask[(i + 1) % 4]);
    char16_t unit = static_cast<char16_t>(lo | (hi << 8));
    if (unit == 0) break;
    header.password.push_back(unit);
  }
  *out = header;
  return Status::OK();
}

}  // namespace herbal::jet
