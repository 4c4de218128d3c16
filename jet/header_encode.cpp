#include <cstring>
#include <utility>

#include "jet/coding.h"
#include "jet/header.h"
#include "jet/layout.h"

namespace herbal::jet {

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
  if (!CreationDateInRange(header.creation_date)) {
    return Status::InvalidArgument("creation date outside the years 100 to 9999");
  }
  std::string page(jet4::kPageSize, '\0');
  char* p = page.data();
  std::memcpy(p + kHeaderMagic, kHeaderMagicBytes.data(), kHeaderMagicBytes.size());
  std::memcpy(p + kHeaderFormatName, kJetFormatName.data(), kJetFormatName.size());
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
  ApplyHeaderKeyStream(p + kHeaderMaskedStart);
  static constexpr uint8_t kTrailer[8] = {0x54, 0x06, 0x00, 0x00, 0x34, 0x2E, 0x30, 0x00};
  std::memcpy(p + kHeaderTrailer, kTrailer, sizeof kTrailer);
  *page0 = std::move(page);
  return Status::OK();
}

}  // namespace herbal::jet
