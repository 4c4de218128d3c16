#include "driver/core/property_block.h"

#include <set>
#include <vector>

#include "common/unicode.h"
#include "jet/coding.h"
#include "jet/layout.h"
#include "jet/text_codec.h"

namespace herbal::driver {

using jet::GetU16;
using jet::GetU32;
namespace {

constexpr uint16_t kNamesRecord = 0x80;
constexpr size_t kRecordHeader = 6;  // u32 length, u16 type
constexpr size_t kValueHeader = 8;   // u16 length, u8, u8 type, u16 name index, u16 size

// The bytes a value of `type` needs, or -1 when libmdb cannot render it.
int ValueSize(uint8_t type) {
  switch (type) {
    case jet::kTypeBool:
    case jet::kTypeByte:
      return 1;
    case jet::kTypeInteger:
      return 2;
    case jet::kTypeLong:
    case jet::kTypeSingle:
    case jet::kTypeComplex:
      return 4;
    case jet::kTypeDouble:
    case jet::kTypeDateTime:
    case jet::kTypeMoney:
      return 8;
    case jet::kTypeGuid:
      return 16;
    case jet::kTypeText:
    case jet::kTypeMemo:
    case jet::kTypeBinary:
    case jet::kTypeOle:
      return 0;
    default:
      return -1;
  }
}

// A property name as libmdb keys it: decoded from UTF-16LE (or from Jet's
// compressed form, marked by FF FE), a lone surrogate turned into '?', and cut
// at the first NUL, since its table compares C strings. Two names with the
// same key make libmdb leak the second value.
std::u16string LibmdbNameKey(std::string_view raw) {
  const std::u16string units = jet::DecodeJet4Text(raw, jet::CutUnit::kDrop);
  std::u16string key;
  for (size_t i = 0; i < units.size() && units[i] != 0; ++i) {
    const char16_t u = units[i];
    if (IsHighSurrogate(u) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) {
      key.push_back(u);
      key.push_back(units[++i]);
    } else {
      key.push_back(IsSurrogate(u) ? u'?' : u);
    }
  }
  return key;
}

}  // namespace

Status CheckPropertyBlock(std::string_view block, const std::string& table) {
  auto bad = [&](const std::string& what) {
    return Status::Corruption("damaged Access file: property block of table \"" + table +
                              "\": " + what);
  };
  // libmdb dumps a block of another format to standard output.
  if (block.size() < 4 || (block.substr(0, 4) != std::string_view("KKD\0", 4) &&
                           block.substr(0, 4) != std::string_view("MR2\0", 4))) {
    return bad("neither an MR2 nor a KKD block");
  }
  std::vector<std::u16string> names;
  for (size_t pos = 4; pos < block.size();) {
    if (pos + kRecordHeader > block.size()) return bad("record header cut short");
    const uint32_t record_len = GetU32(block.data() + pos);
    const uint16_t type = GetU16(block.data() + pos + 4);
    if (record_len < kRecordHeader || record_len > block.size() - pos) {
      return bad("record length " + std::to_string(record_len) + " out of range");
    }
    std::string_view body = block.substr(pos + kRecordHeader, record_len - kRecordHeader);
    if (type == kNamesRecord) {
      names.clear();
      for (size_t p = 0; p < body.size();) {
        if (p + 2 > body.size()) return bad("name list cut short");
        const uint16_t len = GetU16(body.data() + p);
        p += 2;
        if (len > body.size() - p) return bad("name longer than its list");
        names.push_back(LibmdbNameKey(body.substr(p, len)));
        p += len;
      }
    } else if (type <= 2 && !names.empty()) {
      if (body.size() < 6) return bad("property record too short");
      const uint16_t name_len = GetU16(body.data() + 4);
      if (6u + name_len > body.size()) return bad("property record name out of range");
      std::set<std::u16string> seen;
      for (size_t p = 6u + name_len; p < body.size();) {
        if (p + kValueHeader > body.size()) return bad("property value header cut short");
        const uint16_t len = GetU16(body.data() + p);
        const uint8_t value_type = static_cast<uint8_t>(body[p + 3]);
        const uint16_t elem = GetU16(body.data() + p + 4);
        const uint16_t size = GetU16(body.data() + p + 6);
        if (elem >= names.size() || p + kValueHeader + size > body.size()) break;  // libmdb stops
        if (len < kValueHeader) return bad("property value length " + std::to_string(len));
        const int need = ValueSize(value_type);
        if (need < 0) return bad("property value of unknown type " + std::to_string(value_type));
        if (size < need) return bad("property value shorter than its type");
        if (!seen.insert(names[elem]).second) return bad("property given twice");
        p += len;
      }
    }
    pos += record_len;
  }
  return Status::OK();
}

std::map<std::u16string, std::string> PropertyValues(std::string_view block,
                                                     std::u16string_view property) {
  std::map<std::u16string, std::string> out;
  std::vector<std::u16string> names;
  for (size_t pos = 4; pos + kRecordHeader <= block.size();) {
    const uint32_t record_len = GetU32(block.data() + pos);
    const uint16_t type = GetU16(block.data() + pos + 4);
    if (record_len < kRecordHeader || record_len > block.size() - pos) break;
    std::string_view body = block.substr(pos + kRecordHeader, record_len - kRecordHeader);
    pos += record_len;
    if (type == kNamesRecord) {
      names.clear();
      for (size_t p = 0; p + 2 <= body.size();) {
        const uint16_t len = GetU16(body.data() + p);
        p += 2;
        if (len > body.size() - p) break;
        names.push_back(jet::DecodeJet4Text(body.substr(p, len), jet::CutUnit::kDrop));
        p += len;
      }
      continue;
    }
    if (type > 2 || body.size() < 6) continue;
    const uint16_t name_len = GetU16(body.data() + 4);
    if (6u + name_len > body.size()) continue;
    const std::u16string record =
        jet::DecodeJet4Text(body.substr(6, name_len), jet::CutUnit::kDrop);
    for (size_t p = 6u + name_len; p + kValueHeader <= body.size();) {
      const uint16_t len = GetU16(body.data() + p);
      const uint16_t elem = GetU16(body.data() + p + 4);
      const uint16_t size = GetU16(body.data() + p + 6);
      if (len < kValueHeader || elem >= names.size() || p + kValueHeader + size > body.size()) {
        break;
      }
      if (names[elem] == property) {
        out[record] = std::string(body.substr(p + kValueHeader, size));
      }
      p += len;
    }
  }
  return out;
}

}  // namespace herbal::driver
