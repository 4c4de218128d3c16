#include "driver/core/page_cipher.h"

#include "driver/core/office_crypto.h"
#include "jet/coding.h"
#include "jet/layout.h"
#include "jet/page_encoding.h"

namespace herbal::driver {
namespace {

class JetEncoding : public PageCipher {
 public:
  explicit JetEncoding(uint32_t db_key) : db_key_(db_key) {}
  Status Decrypt(uint32_t page, char* data, size_t size) const override {
    jet::ApplyJetPageEncoding(db_key_, page, data, size);
    return Status::OK();
  }

 private:
  uint32_t db_key_;
};

}  // namespace

Status MakePageCipher(std::string_view page0, const jet::JetHeader& header,
                      std::u16string_view password, std::unique_ptr<PageCipher>* out) {
  out->reset();
  if (header.db_key == 0) return Status::OK();
  if (header.version <= jet::kVersionJet4) {
    *out = std::make_unique<JetEncoding>(header.db_key);
    return Status::OK();
  }
  constexpr size_t kAt = jet::kHeaderAceEncryptionInfo;
  if (page0.size() < kAt + 2) {
    return Status::Corruption("damaged Access file: page 0 ends before its encryption header");
  }
  const uint16_t length = jet::GetU16(page0.data() + kAt);
  if (length == 0) {
    return Status::NotSupported(
        "encrypted Access file: an ACE file encrypted without Office's encryption header is "
        "not supported");
  }
  if (kAt + 2 + length > page0.size()) {
    return Status::Corruption("damaged Access file: its encryption header runs past page 0");
  }
  return OpenOfficeCipher(page0.substr(kAt + 2, length), header.db_key, password, out);
}

}  // namespace herbal::driver
