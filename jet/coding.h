// Little-endian integer coding into and out of byte buffers, as the Jet
// format stores every integer, and the pg_row that names one row of one page.
// The caller guarantees that the bytes exist.
#ifndef HERBAL_JET_CODING_H_
#define HERBAL_JET_CODING_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace herbal::jet {

inline void PutU16(char* p, uint16_t v) {
  p[0] = static_cast<char>(v & 0xFF);
  p[1] = static_cast<char>(v >> 8);
}
inline void PutU32(char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline void PutF64(char* p, double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  for (int i = 0; i < 8; ++i) p[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
}
inline uint16_t GetU16(const char* p) {
  return static_cast<uint16_t>(static_cast<uint8_t>(p[0]) | (static_cast<uint8_t>(p[1]) << 8));
}
inline uint32_t GetU32(const char* p) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(p[i]);
  return v;
}
inline double GetF64(const char* p) {
  uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | static_cast<uint8_t>(p[i]);
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}
inline void AppendU16(std::string* s, uint16_t v) {
  char b[2];
  PutU16(b, v);
  s->append(b, 2);
}
inline void AppendU32(std::string* s, uint32_t v) {
  char b[4];
  PutU32(b, v);
  s->append(b, 4);
}
// The bytes of one value on their own, as a cell of a row holds them.
inline std::string U16Bytes(uint16_t v) {
  std::string s(2, '\0');
  PutU16(s.data(), v);
  return s;
}
inline std::string U32Bytes(uint32_t v) {
  std::string s(4, '\0');
  PutU32(s.data(), v);
  return s;
}
inline std::string F64Bytes(double v) {
  std::string s(8, '\0');
  PutF64(s.data(), v);
  return s;
}

// A pg_row: the row byte, then the 3-byte page number.
inline uint32_t PageRow(uint32_t page, uint32_t row) { return (page << 8) | (row & 0xFF); }
inline uint32_t PgRowPage(uint32_t pg_row) { return pg_row >> 8; }
inline uint16_t PgRowRow(uint32_t pg_row) { return static_cast<uint16_t>(pg_row & 0xFF); }

}  // namespace herbal::jet

#endif  // HERBAL_JET_CODING_H_
