// Bytes as lowercase hexadecimal digits, two per byte ("\x01\xAB" -> "01ab"),
// for tests that compare encoded bytes with the values a format document
// gives.
#ifndef HERBAL_TESTING_HEX_H_
#define HERBAL_TESTING_HEX_H_

#include <string>
#include <string_view>

namespace herbal::testing {

inline std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 0x0F];
  }
  return out;
}

}  // namespace herbal::testing

#endif  // HERBAL_TESTING_HEX_H_
