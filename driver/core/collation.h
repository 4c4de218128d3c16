// Text comparison as the database orders text: ICU collation for the
// database's sort order (LCID 2052 -> Chinese, pinyin order; any other -> the
// root order), at secondary strength, so letter case is ignored as Jet
// ignores it while accents still count.
#ifndef HERBAL_DRIVER_CORE_COLLATION_H_
#define HERBAL_DRIVER_CORE_COLLATION_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/status.h"

struct UCollator;

namespace herbal::driver {

class Collation {
 public:
  // InternalError-free: falls back to the root order when ICU lacks the
  // locale. Returns IOError only when ICU cannot open any collator.
  static herbal::Status Create(uint16_t lcid, std::unique_ptr<Collation>* out);
  ~Collation();
  Collation(const Collation&) = delete;
  Collation& operator=(const Collation&) = delete;

  // <0, 0, >0 as a orders before, equal to, after b.
  int Compare(std::u16string_view a, std::u16string_view b) const;
  // The same for UTF-8 text (malformed bytes compare as U+FFFD).
  int CompareUtf8(std::string_view a, std::string_view b) const;
  // A byte string whose memcmp order is Compare's order; equal keys mean
  // equal texts.
  std::string SortKey(std::u16string_view text) const;
  const std::string& locale() const { return locale_; }

 private:
  Collation() = default;
  UCollator* collator_ = nullptr;
  std::string locale_;
};

}  // namespace herbal::driver

#endif  // HERBAL_DRIVER_CORE_COLLATION_H_
