#include "driver/core/value_decoder.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/unicode.h"
#include "jet/coding.h"
#include "jet/ole_date.h"

namespace herbal::driver {

using jet::ColumnDef;
using jet::GetF64;
using jet::GetU16;
using jet::GetU32;
namespace {

std::u16string Ascii(std::string_view s) { return std::u16string(s.begin(), s.end()); }

template <typename T>
std::u16string Number(T v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return Ascii(std::string_view(buf, static_cast<size_t>(r.ptr - buf)));
}

// A non-negative integer with `scale` decimal places, trailing zeros of the
// fraction dropped ("12.3400" -> "12.34", "5.0000" -> "5").
std::u16string Decimal(bool negative, unsigned __int128 magnitude, int scale) {
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
    magnitude /= 10;
  } while (magnitude != 0);
  while (static_cast<int>(digits.size()) <= scale) digits.insert(digits.begin(), '0');
  std::string whole = digits.substr(0, digits.size() - static_cast<size_t>(scale));
  std::string frac = digits.substr(digits.size() - static_cast<size_t>(scale));
  while (!frac.empty() && frac.back() == '0') frac.pop_back();
  bool zero = whole.find_first_not_of('0') == std::string::npos && frac.empty();
  std::string s = (negative && !zero ? "-" : "") + whole + (frac.empty() ? "" : "." + frac);
  return Ascii(s);
}

Status WrongSize(const ColumnDef& c, size_t got) {
  return Status::Corruption("damaged Access file: a value of column \"" + Utf16ToUtf8(c.name) +
                            "\" has " + std::to_string(got) + " bytes");
}

// Days since 1970-01-01 to a civil date (H. Hinnant's algorithm).
void CivilFromDays(int64_t z, int64_t* y, unsigned* m, unsigned* d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = static_cast<int64_t>(yoe) + era * 400 + (*m <= 2);
}

}  // namespace

std::u16string FormatOleDate(double date) {
  int64_t days = 0, seconds = 0;
  if (!jet::SplitOleDate(date, &days, &seconds)) return Number(date);
  int64_t y;
  unsigned m, d;
  CivilFromDays(days + jet::kOleEpochUnixDays, &y, &m, &d);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u %02d:%02d:%02d", static_cast<long long>(y), m, d,
                static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
                static_cast<int>(seconds % 60));
  return Ascii(buf);
}

ColumnInfo DescribeColumn(const ColumnDef& c) {
  ColumnInfo info;
  info.name = c.name;
  info.type = ColumnTypeFor(c.jet_type);
  if (info.type == ColumnType::kText) info.size = c.size / 2u;
  if (info.type == ColumnType::kBinary) info.size = c.size;
  info.nullable = c.jet_type != jet::kTypeBool;
  if (info.type == ColumnType::kNumeric) {
    info.precision = c.precision;
    info.scale = c.scale;
  }
  return info;
}

ColumnType ColumnTypeFor(uint8_t jet_type) {
  switch (jet_type) {
    case jet::kTypeBool:
      return ColumnType::kBoolean;
    case jet::kTypeByte:
      return ColumnType::kByte;
    case jet::kTypeInteger:
      return ColumnType::kInteger;
    case jet::kTypeLong:
      return ColumnType::kLong;
    case jet::kTypeMoney:
      return ColumnType::kCurrency;
    case jet::kTypeSingle:
      return ColumnType::kSingle;
    case jet::kTypeDouble:
      return ColumnType::kDouble;
    case jet::kTypeDateTime:
      return ColumnType::kDateTime;
    case jet::kTypeText:
      return ColumnType::kText;
    case jet::kTypeOle:
      return ColumnType::kOle;
    case jet::kTypeMemo:
      return ColumnType::kMemo;
    case jet::kTypeGuid:
      return ColumnType::kGuid;
    case jet::kTypeNumeric:
      return ColumnType::kNumeric;
    default:
      return ColumnType::kBinary;
  }
}

Status ValueDecoder::Decode(const ColumnDef& c, std::string_view page, const RawField& f,
                            Cell* out) const {
  out->text.clear();
  out->bytes.clear();
  out->is_null = f.is_null;
  if (c.jet_type == jet::kTypeBool) {
    out->is_null = false;
    out->text = f.length ? u"1" : u"0";
    return Status::OK();
  }
  if (f.is_null) return Status::OK();
  std::string_view v = page.substr(f.offset, f.length);
  auto need = [&](size_t n) { return v.size() == n ? Status::OK() : WrongSize(c, v.size()); };
  switch (c.jet_type) {
    case jet::kTypeByte:
      HERBAL_RETURN_IF_ERROR(need(1));
      out->text = Number(static_cast<unsigned>(static_cast<uint8_t>(v[0])));
      break;
    case jet::kTypeInteger:
      HERBAL_RETURN_IF_ERROR(need(2));
      out->text = Number(static_cast<int16_t>(GetU16(v.data())));
      break;
    case jet::kTypeLong:
      HERBAL_RETURN_IF_ERROR(need(4));
      out->text = Number(static_cast<int32_t>(GetU32(v.data())));
      break;
    case jet::kTypeMoney: {
      HERBAL_RETURN_IF_ERROR(need(8));
      uint64_t bits = GetU32(v.data()) | (static_cast<uint64_t>(GetU32(v.data() + 4)) << 32);
      int64_t cents = static_cast<int64_t>(bits);
      unsigned __int128 mag = cents < 0 ? static_cast<unsigned __int128>(-(cents + 1)) + 1
                                        : static_cast<unsigned __int128>(cents);
      out->text = Decimal(cents < 0, mag, 4);
      break;
    }
    case jet::kTypeSingle: {
      HERBAL_RETURN_IF_ERROR(need(4));
      uint32_t bits = GetU32(v.data());
      float x;
      std::memcpy(&x, &bits, 4);
      out->text = Number(x);
      break;
    }
    case jet::kTypeDouble:
      HERBAL_RETURN_IF_ERROR(need(8));
      out->text = Number(GetF64(v.data()));
      break;
    case jet::kTypeDateTime:
      HERBAL_RETURN_IF_ERROR(need(8));
      out->text = FormatOleDate(GetF64(v.data()));
      break;
    case jet::kTypeGuid: {
      HERBAL_RETURN_IF_ERROR(need(16));
      const auto* b = reinterpret_cast<const uint8_t*>(v.data());
      char buf[40];
      std::snprintf(buf, sizeof buf,
                    "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[3],
                    b[2], b[1], b[0], b[5], b[4], b[7], b[6], b[8], b[9], b[10], b[11], b[12],
                    b[13], b[14], b[15]);
      out->text = Ascii(buf);
      break;
    }
    case jet::kTypeNumeric: {
      HERBAL_RETURN_IF_ERROR(need(17));
      // A sign byte, then a 128-bit magnitude as four 32-bit little-endian
      // words, the most significant first.
      unsigned __int128 mag = 0;
      for (int w = 0; w < 4; ++w) mag = (mag << 32) | GetU32(v.data() + 1 + 4 * w);
      out->text =
          Decimal((static_cast<uint8_t>(v[0]) & 0x80) != 0, mag, std::min<int>(c.scale, 38));
      break;
    }
    case jet::kTypeText:
      out->text = text_.Decode(v);
      break;
    case jet::kTypeMemo: {
      std::string bytes;
      HERBAL_RETURN_IF_ERROR(ReadLongValue(file_, v, &bytes));
      out->text = text_.Decode(bytes);
      break;
    }
    case jet::kTypeOle:
      HERBAL_RETURN_IF_ERROR(ReadLongValue(file_, v, &out->bytes));
      break;
    default:
      out->bytes.assign(v);
      break;
  }
  return Status::OK();
}

}  // namespace herbal::driver
