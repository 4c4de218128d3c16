#include "driver/core/property_block.h"

#include <gtest/gtest.h>

#include <string>

namespace herbal::driver {
namespace {

using namespace std::string_literals;

std::string U16(uint16_t v) {
  return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}
std::string U32(uint32_t v) { return U16(v & 0xFFFF) + U16(v >> 16); }
std::string Record(uint16_t type, const std::string& body) {
  return U32(static_cast<uint32_t>(6 + body.size())) + U16(type) + body;
}
// The name list: "A", "B" as UTF-16LE.
std::string Names() { return Record(0x80, U16(2) + "A\0"s + U16(2) + "B\0"s); }
// One property value: name index, Jet type, data.
std::string Value(uint16_t elem, uint8_t type, const std::string& data) {
  return U16(static_cast<uint16_t>(8 + data.size())) + "\0"s + static_cast<char>(type) + U16(elem) +
         U16(static_cast<uint16_t>(data.size())) + data;
}
std::string Props(const std::string& values) { return Record(0x00, U32(0) + U16(0) + values); }

TEST(CheckPropertyBlock, AcceptsWellFormedBlocks) {
  const std::string block =
      "MR2\0"s + Names() + Props(Value(0, 0x01, "\1") + Value(1, 0x0A, "x\0"s));
  EXPECT_TRUE(CheckPropertyBlock(block, "T").ok());
  EXPECT_TRUE(CheckPropertyBlock("KKD\0"s + Names(), "T").ok());
}

TEST(CheckPropertyBlock, RefusesWhatLibmdbMishandles) {
  struct {
    std::string block;
    std::string message;
  } cases[] = {
      // A zero record length makes libmdb loop for ever.
      {"MR2\0"s + U32(0) + U16(0x80), "record length 0 out of range"},
      {"MR2\0"s + U32(500) + U16(0x80), "record length 500 out of range"},
      {"MR2\0"s + Record(0x80, U16(9) + "A"), "name longer than its list"},
      {"MR2\0"s + Names() + Props(Value(0, 0x33, "x")), "property value of unknown type 51"},
      {"MR2\0"s + Names() + Props(Value(0, 0x07, "1234")), "property value shorter than its type"},
      {"MR2\0"s + Names() + Props(Value(1, 0x0A, "x\0"s) + Value(1, 0x0A, "y\0"s)),
       "property given twice"},
      // libmdb compares names as C strings: "A" and "A", U+0000, "X" collide.
      {"MR2\0"s + Record(0x80, U16(2) + "A\0"s + U16(6) + "A\0\0\0X\0"s) +
           Props(Value(0, 0x0A, "x\0"s) + Value(1, 0x0A, "y\0"s)),
       "property given twice"},
      // ... and drops a lone last byte: "A" and "A" + one byte collide too.
      {"MR2\0"s + Record(0x80, U16(2) + "A\0"s + U16(3) + "A\0B"s) +
           Props(Value(0, 0x0A, "x\0"s) + Value(1, 0x0A, "y\0"s)),
       "property given twice"},
      {"XYZ\0"s + Names(), "neither an MR2 nor a KKD block"},
  };
  for (const auto& c : cases) {
    Status s = CheckPropertyBlock(c.block, "T");
    EXPECT_EQ(Status::Code::kCorruption, s.code());
    EXPECT_EQ("damaged Access file: property block of table \"T\": " + c.message, s.message());
  }
}

}  // namespace
}  // namespace herbal::driver
