// RC4, the stream cipher of Jet's file coding: the fixed key that masks page
// 0's block (header.h) and the per-page keys of Jet's "encrypt database"
// encoding (page_encoding.h). OpenSSL 3 keeps RC4 only in its legacy
// provider, so the format's one use of it lives here, in a few lines.
#ifndef HERBAL_JET_RC4_H_
#define HERBAL_JET_RC4_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace herbal::jet {

class Rc4 {
 public:
  // Starts the key stream of `key`. REQUIRES: key is not empty.
  explicit Rc4(std::string_view key);
  // XORs the next `size` bytes of the key stream over data[0..size).
  void Apply(char* data, size_t size);

 private:
  std::array<uint8_t, 256> s_;
  uint8_t i_ = 0;
  uint8_t j_ = 0;
};

}  // namespace herbal::jet

#endif  // HERBAL_JET_RC4_H_
