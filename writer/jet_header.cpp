#include "writer/jet_header.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "writer/coding.h"
#include "writer/jet4_layout.h"

namespace herbal::writer {
namespace {

using namespace jet4;

// The RC4 key stream for the fixed page-0 key; XOR with it both masks and
// unmasks the block.
std::array<uint8_t, kHeaderMaskedSize> HeaderKeyStream() {
  std::array<uint8_t, 256> s;
  for (int i = 0; i < 256; ++i) s[i] = static_cast<uint8_t>(i);
  uint8_t j = 0;
  for (int i = 0; i < 256; ++i) {
    j = static_cast<uint8_t>(j + s[i] + kHeaderRc4Key[i % 4]);
    std::swap(s[i], s[j]);
  }
  std::array<uint8_t, kHeaderMaskedSize> stream;
  uint8_t a = 0, b = 0;
  for (auto& out : stream) {
    a = static_cast<uint8_t>(a + 1);
    b = static_cast<uint8_t>(b + s[a]);
    std::swap(s[a], s[b]);
    out = s[static_cast<uint8_t>(s[a] + s[b])];
  }
  return stream;
}

void ApplyKeyStream(char* block) {
  static const std::array<uint8_t, kHeaderMaskedSize> stream = HeaderKeyStream();
  for (size_t i = 0; i < stream.size(); ++i) block[i] = static_cast<char>(block[i] ^ stream[i]);
}

// The OLE date range (years 100 to 9999); inside it the integer part fits an
// int32, which is what the password mask is made of.
constexpr double kMinOleDate = -657434.0;
constexpr double kMaxOleDate = 2958465.999;

bool DateInRange(double date) {
  return std::isfinite(date) && date >= kMinOleDate && date <= kMaxOleDate;
}

std::array<uint8_t, 4> PasswordMask(double date) {
  auto whole = static_cast<uint32_t>(static_cast<int32_t>(date));
  return {static_cast<uint8_t>(whole), static_cast<uint8_t>(whole >> 8),
          static_cast<uint8_t>(whole >> 16), static_cast<uint8_t>(whole >> 24)};
}

constexpr char kMagic[4] = {0x00, 0x01, 0x00, 0x00};
constexpr std::string_view kJetName("Standard Jet DB\0", 16);
constexpr std::string_view kAceName("Standard ACE DB\0", 16);

}  // namespace

herbal::Status ReadJetHeader(std::string_view page0, JetHeader* out) {
  if (page0.size() < kHeaderMinSize) {
    return Status::InvalidArgument("not an Access file: page 0 has " +
                                   std::to_string(page0.size()) + " bytes, at least " +
                                   std::to_string(kHeaderMinSize) + " expected");
  }
  std::string_view name = page0.substr(kHeaderFormatName, kJetName.size());
  if (page0.substr(kHeaderMagic, 4) != std::string_view(kMagic, 4) ||
      (name != kJetName && name != kAceName)) {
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
  ApplyKeyStream(plain.data() + kHeaderMaskedStart);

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
  if (!DateInRange(header.creation_date)) {
    return Status::Corruption("page 0: creation date out of range, password unreadable");
  }
  const std::array<uint8_t, 4> mask = PasswordMask(header.creation_date);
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

herbal::Status EncodeJetHeader(const JetHeader& header, std::string* page0) {
  if (header.version != kVersionJet4) {
    return Status::InvalidArgument("only Jet 4 files can be written (version 1), not version " +
                                   std::to_string(header.version));
  }
  if (header.password.size() > kHeaderPasswordSize / 2) {
    return Status::InvalidArgument("database password has " +
                                   std::to_string(header.password.size()) +
                                   " characters, at most 20 allowed");
  }
  if (header.password.find(u'\0') != std::u16string::npos) {
    return Status::InvalidArgument("database password contains U+0000");
  }
  if (!DateInRange(header.creation_date)) {
    return Status::InvalidArgument("creation date outside the years 100 to 9999");
  }
  std::string page(kPageSize, '\0');
  char* p = page.data();
  std::memcpy(p + kHeaderMagic, kMagic, 4);
  std::memcpy(p + kHeaderFormatName, kJetName.data(), kJetName.size());
  PutU32(p + kHeaderVersion, kVersionJet4);
  // What a fresh Access 2000 file holds here; its meaning is unknown.
  static constexpr uint8_t kUnknown18[24] = {0, 1, 0, 0, 1, 1, 0, 0, 2, 0, 0, 0,
                                             3, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0};
  std::memcpy(p + kHeaderUnknown18, kUnknown18, sizeof kUnknown18);
  PutU16(p + kHeaderCodePage, header.code_page);
  PutU32(p + kHeaderDbKey, header.db_key);
  const std::array<uint8_t, 4> mask = PasswordMask(header.creation_date);
  for (size_t i = 0; i < kHeaderPasswordSize; ++i) {
    uint8_t byte = 0;
    if (i / 2 < header.password.size()) {
      char16_t unit = header.password[i / 2];
      byte = static_cast<uint8_t>(i % 2 == 0 ? unit & 0xFF : unit >> 8);
    }
    p[kHeaderPassword + i] = static_cast<char>(byte ^ mask[i % 4]);
  }
  PutU32(p + kHeaderSortOrder, header.sort_order);
  PutF64(p + kHeaderCreationDate, header.creation_date);
  ApplyKeyStream(p + kHeaderMaskedStart);
  static constexpr uint8_t kTrailer[8] = {0x54, 0x06, 0x00, 0x00, 0x34, 0x2E, 0x30, 0x00};
  std::memcpy(p + kHeaderTrailer, kTrailer, sizeof kTrailer);
  *page0 = std::move(page);
  return Status::OK();
}

}  // namespace herbal::writer
