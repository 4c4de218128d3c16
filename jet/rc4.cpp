#include "jet/rc4.h"

#include <utility>

namespace herbal::jet {

Rc4::Rc4(std::string_view key) {
  for (int k = 0; k < 256; ++k) s_[k] = static_cast<uint8_t>(k);
  uint8_t j = 0;
  for (size_t k = 0; k < 256; ++k) {
    j = static_cast<uint8_t>(j + s_[k] + static_cast<uint8_t>(key[k % key.size()]));
    std::swap(s_[k], s_[j]);
  }
}

void Rc4::Apply(char* data, size_t size) {
  for (size_t k = 0; k < size; ++k) {
    i_ = static_cast<uint8_t>(i_ + 1);
    j_ = static_cast<uint8_t>(j_ + s_[i_]);
    std::swap(s_[i_], s_[j_]);
    data[k] = static_cast<char>(data[k] ^ s_[static_cast<uint8_t>(s_[i_] + s_[j_])]);
  }
}

}  // namespace herbal::jet
