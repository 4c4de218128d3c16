#include "driver/core/collation.h"

#include <unicode/ucol.h>

namespace herbal::driver {

Status Collation::Create(uint16_t lcid, std::unique_ptr<Collation>* out) {
  std::unique_ptr<Collation> c(new Collation);
  // 2052 Chinese (PRC) and 4100 Chinese (Singapore) sort by pinyin; the
  // others this program meets sort by the general (root) order.
  c->locale_ = (lcid == 2052 || lcid == 4100) ? "zh" : "";
  UErrorCode err = U_ZERO_ERROR;
  c->collator_ = ucol_open(c->locale_.c_str(), &err);
  if (U_FAILURE(err) || c->collator_ == nullptr) {
    return Status::IOError("cannot open the ICU collator for \"" + c->locale_ + "\"");
  }
  ucol_setStrength(c->collator_, UCOL_SECONDARY);
  *out = std::move(c);
  return Status::OK();
}

Collation::~Collation() {
  if (collator_ != nullptr) ucol_close(collator_);
}

int Collation::Compare(std::u16string_view a, std::u16string_view b) const {
  UCollationResult r = ucol_strcoll(collator_, a.data(), static_cast<int32_t>(a.size()), b.data(),
                                    static_cast<int32_t>(b.size()));
  return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

int Collation::CompareUtf8(std::string_view a, std::string_view b) const {
  UErrorCode err = U_ZERO_ERROR;
  UCollationResult r = ucol_strcollUTF8(collator_, a.data(), static_cast<int32_t>(a.size()),
                                        b.data(), static_cast<int32_t>(b.size()), &err);
  return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

std::string Collation::SortKey(std::u16string_view text) const {
  // Most keys fit a small buffer; the string is then made at its size.
  uint8_t small[256];
  int32_t n = ucol_getSortKey(collator_, text.data(), static_cast<int32_t>(text.size()), small,
                              static_cast<int32_t>(sizeof small));
  if (n <= static_cast<int32_t>(sizeof small)) {
    return std::string(reinterpret_cast<const char*>(small),
                       n > 0 ? static_cast<size_t>(n - 1) : 0);
  }
  std::string key(static_cast<size_t>(n), '\0');
  n = ucol_getSortKey(collator_, text.data(), static_cast<int32_t>(text.size()),
                      reinterpret_cast<uint8_t*>(key.data()), static_cast<int32_t>(key.size()));
  key.resize(n > 0 ? static_cast<size_t>(n - 1) : 0);  // drop the terminating 0
  return key;
}

}  // namespace herbal::driver
