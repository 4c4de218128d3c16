#include "driver/core/value_decoder.h"

#include <algorithm>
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

// The digits of an extended date/time field; false unless all are digits.
bool Digits(std::string_view text, uint64_t* out) {
  uint64_t v = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return false;
    v = v * 10 + static_cast<uint64_t>(ch - '0');
  }
  *out = v;
  return true;
}

// Days from 0001-01-01 to 1970-01-01 in the proleptic Gregorian calendar.
constexpr int64_t kExtDateUnixDays = 719162;
constexpr uint64_t kExtDateMaxDays = 3652058;  // 9999-12-31
constexpr uint64_t kTicksPerSecond = 10000000;
constexpr uint64_t kTicksPerDay = 86400 * kTicksPerSecond;

// "YYYY-MM-DD hh:mm:ss", then the fraction of the second to its last
// non-zero digit of seven (none when it is zero).
Status FormatExtendedDate(const ColumnDef& c, std::string_view v, std::u16string* out) {
  uint64_t days = 0, ticks = 0;
  if (!Digits(v.substr(jet::jet4::kExtDateDays, jet::jet4::kExtDateDigits), &days) ||
      !Digits(v.substr(jet::jet4::kExtDateTicks, jet::jet4::kExtDateDigits), &ticks) ||
      v[jet::jet4::kExtDateDigits] != ':' || days > kExtDateMaxDays || ticks >= kTicksPerDay) {
    return Status::Corruption("damaged Access file: a value of column \"" + Utf16ToUtf8(c.name) +
                              "\" is no extended date/time");
  }
  int64_t y;
  unsigned m, d;
  CivilFromDays(static_cast<int64_t>(days) - kExtDateUnixDays, &y, &m, &d);
  const uint64_t seconds = ticks / kTicksPerSecond;
  char buf[48];
  int n =
      std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u %02u:%02u:%02u", static_cast<long long>(y),
                    m, d, static_cast<unsigned>(seconds / 3600),
                    static_cast<unsigned>(seconds / 60 % 60), static_cast<unsigned>(seconds % 60));
  std::string text(buf, static_cast<size_t>(n));
  if (const uint64_t fraction = ticks % kTicksPerSecond; fraction != 0) {
    std::snprintf(buf, sizeof buf, ".%07llu", static_cast<unsigned long long>(fraction));
    std::string digits(buf);
    while (digits.back() == '0') digits.pop_back();
    text += digits;
  }
  *out = Ascii(text);
  return Status::OK();
}

}  // namespace

std::u16string FormatOleDate(double date) {
  DateParts p;
  if (!OleDateParts(date, &p)) return Number(date);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour,
                p.minute, p.second);
  return Ascii(buf);
}

ColumnInfo DescribeColumn(const ColumnDef& c) {
  ColumnInfo info;
  info.name = c.name;
  const uint8_t type = c.calculated && c.result_type != 0 ? c.result_type : c.jet_type;
  info.type = ColumnTypeFor(type);
  if (info.type == ColumnType::kText) info.size = std::min<uint32_t>(c.size / 2u, 255);
  if (info.type == ColumnType::kBinary) info.size = c.size;
  info.nullable = c.jet_type != jet::kTypeBool || c.calculated;
  if (info.type == ColumnType::kNumeric) {
    // A calculated Decimal states no precision; each value has its own scale.
    info.precision = c.calculated ? 28 : c.precision;
    info.scale = c.calculated ? 0 : c.scale;
  }
  if (type == jet::kTypeExtDateTime) info.precision = jet::jet4::kExtDatePrecision;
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
    case jet::kTypeExtDateTime:
      return ColumnType::kDateTime;
    case jet::kTypeText:
      return ColumnType::kText;
    case jet::kTypeOle:
      return ColumnType::kOle;
    case jet::kTypeMemo:
    case jet::kTypeComplex:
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
  out->kind = ValueKind::kNull;
  if (c.jet_type == jet::kTypeBool && !c.calculated) {
    out->is_null = false;
    out->kind = ValueKind::kBoolean;
    out->integer = f.length ? 1 : 0;
    return Status::OK();
  }
  if (f.is_null) return Status::OK();
  std::string_view v = page.substr(f.offset, f.length);
  if (c.calculated) return DecodeCalculated(c, v, out);
  return DecodeValue(c, c.jet_type, v, out);
}

Status ValueDecoder::DecodeCalculated(const ColumnDef& c, std::string_view v, Cell* out) const {
  const uint8_t type = c.result_type != 0 ? c.result_type : c.jet_type;
  std::string long_value;
  if (type == jet::kTypeMemo || type == jet::kTypeOle) {
    HERBAL_RETURN_IF_ERROR(ReadLongValue(file_, v, &long_value));
    v = long_value;
  }
  if (v.size() < jet::jet4::kCalcData ||
      GetU32(v.data() + jet::jet4::kCalcLength) > v.size() - jet::jet4::kCalcData) {
    return Status::Corruption("damaged Access file: a calculated value of column \"" +
                              Utf16ToUtf8(c.name) + "\" has " + std::to_string(v.size()) +
                              " bytes");
  }
  const std::string_view data =
      v.substr(jet::jet4::kCalcData, GetU32(v.data() + jet::jet4::kCalcLength));
  if (data.empty()) {
    out->is_null = true;
    return Status::OK();
  }
  switch (type) {
    case jet::kTypeBool:
      out->kind = ValueKind::kBoolean;
      out->integer = data[0] != 0 ? 1 : 0;
      return Status::OK();
    case jet::kTypeNumeric: {
      if (data.size() != jet::jet4::kCalcDecimalSize) return WrongSize(c, data.size());
      const uint64_t low = GetU32(data.data() + jet::jet4::kCalcDecimalLow) |
                           (uint64_t{GetU32(data.data() + jet::jet4::kCalcDecimalLow + 4)} << 32);
      const unsigned __int128 mag =
          (static_cast<unsigned __int128>(GetU32(data.data() + jet::jet4::kCalcDecimalHigh))
           << 64) |
          low;
      const int scale = static_cast<uint8_t>(data[jet::jet4::kCalcDecimalScale]);
      if (scale > 28) return WrongSize(c, data.size());
      out->SetDecimal((static_cast<uint8_t>(data[jet::jet4::kCalcDecimalSign]) & 0x80) != 0, mag,
                      scale);
      return Status::OK();
    }
    case jet::kTypeMemo:
    case jet::kTypeText:
      out->kind = ValueKind::kText;
      out->text = text_.Decode(data);
      return Status::OK();
    case jet::kTypeOle:
      out->kind = ValueKind::kBytes;
      out->bytes.assign(data);
      return Status::OK();
    default:
      return DecodeValue(c, type, data, out);
  }
}

Status ValueDecoder::DecodeValue(const ColumnDef& c, uint8_t type, std::string_view v,
                                 Cell* out) const {
  auto need = [&](size_t n) { return v.size() == n ? Status::OK() : WrongSize(c, v.size()); };
  auto integer = [&](int64_t value) {
    out->kind = ValueKind::kInteger;
    out->integer = value;
  };
  switch (type) {
    case jet::kTypeByte:
      HERBAL_RETURN_IF_ERROR(need(1));
      integer(static_cast<uint8_t>(v[0]));
      break;
    case jet::kTypeInteger:
      HERBAL_RETURN_IF_ERROR(need(2));
      integer(static_cast<int16_t>(GetU16(v.data())));
      break;
    case jet::kTypeLong:
      HERBAL_RETURN_IF_ERROR(need(4));
      integer(static_cast<int32_t>(GetU32(v.data())));
      break;
    case jet::kTypeMoney: {
      HERBAL_RETURN_IF_ERROR(need(8));
      uint64_t bits = GetU32(v.data()) | (static_cast<uint64_t>(GetU32(v.data() + 4)) << 32);
      int64_t cents = static_cast<int64_t>(bits);
      unsigned __int128 mag = cents < 0 ? static_cast<unsigned __int128>(-(cents + 1)) + 1
                                        : static_cast<unsigned __int128>(cents);
      out->SetDecimal(cents < 0, mag, 4);
      break;
    }
    case jet::kTypeSingle: {
      HERBAL_RETURN_IF_ERROR(need(4));
      uint32_t bits = GetU32(v.data());
      float x;
      std::memcpy(&x, &bits, 4);
      out->kind = ValueKind::kSingle;
      out->real = x;
      break;
    }
    case jet::kTypeDouble:
      HERBAL_RETURN_IF_ERROR(need(8));
      out->kind = ValueKind::kDouble;
      out->real = GetF64(v.data());
      break;
    case jet::kTypeDateTime:
      HERBAL_RETURN_IF_ERROR(need(8));
      out->kind = ValueKind::kDateTime;
      out->real = GetF64(v.data());
      break;
    case jet::kTypeComplex:
      HERBAL_RETURN_IF_ERROR(need(4));
      out->is_null = true;
      if (complex_ != nullptr) {
        HERBAL_RETURN_IF_ERROR(
            complex_->Lookup(c.complex_id, GetU32(v.data()), &out->text, &out->is_null));
      }
      if (!out->is_null) out->kind = ValueKind::kText;
      break;
    case jet::kTypeExtDateTime:
      HERBAL_RETURN_IF_ERROR(need(jet::jet4::kExtDateSize));
      HERBAL_RETURN_IF_ERROR(FormatExtendedDate(c, v, &out->text));
      out->kind = ValueKind::kText;
      break;
    case jet::kTypeGuid:
      HERBAL_RETURN_IF_ERROR(need(16));
      out->kind = ValueKind::kGuid;
      out->bytes.assign(v);
      break;
    case jet::kTypeNumeric: {
      HERBAL_RETURN_IF_ERROR(need(17));
      // A sign byte, then a 128-bit magnitude as four 32-bit little-endian
      // words, the most significant first.
      unsigned __int128 mag = 0;
      for (int w = 0; w < 4; ++w) mag = (mag << 32) | GetU32(v.data() + 1 + 4 * w);
      out->SetDecimal((static_cast<uint8_t>(v[0]) & 0x80) != 0, mag, std::min<int>(c.scale, 38));
      break;
    }
    case jet::kTypeText:
      out->kind = ValueKind::kText;
      out->text = text_.Decode(v);
      break;
    case jet::kTypeMemo: {
      std::string bytes;
      HERBAL_RETURN_IF_ERROR(ReadLongValue(file_, v, &bytes));
      out->kind = ValueKind::kText;
      out->text = text_.Decode(bytes);
      break;
    }
    case jet::kTypeOle:
      HERBAL_RETURN_IF_ERROR(ReadLongValue(file_, v, &out->bytes));
      out->kind = ValueKind::kBytes;
      break;
    default:
      out->kind = ValueKind::kBytes;
      out->bytes.assign(v);
      break;
  }
  return Status::OK();
}

std::u16string GuidText(std::string_view b16) {
  if (b16.size() != 16) return std::u16string();
  const auto* b = reinterpret_cast<const uint8_t*>(b16.data());
  char buf[40];
  std::snprintf(buf, sizeof buf,
                "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[3],
                b[2], b[1], b[0], b[5], b[4], b[7], b[6], b[8], b[9], b[10], b[11], b[12], b[13],
                b[14], b[15]);
  return Ascii(buf);
}

std::u16string CellText(const Cell& cell) {
  switch (cell.kind) {
    case ValueKind::kNull:
      return cell.is_null ? std::u16string() : cell.text;
    case ValueKind::kBoolean:
      return cell.integer != 0 ? u"1" : u"0";
    case ValueKind::kInteger:
      return Number(cell.integer);
    case ValueKind::kSingle:
      return Number(static_cast<float>(cell.real));
    case ValueKind::kDouble:
      return Number(cell.real);
    case ValueKind::kDecimal:
      return Decimal(cell.negative, cell.magnitude(), cell.scale);
    case ValueKind::kDateTime:
      return FormatOleDate(cell.real);
    case ValueKind::kGuid:
      return GuidText(cell.bytes);
    case ValueKind::kText:
      return cell.text;
    case ValueKind::kBytes: {
      static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
      std::u16string out;
      out.reserve(cell.bytes.size() * 2);
      for (unsigned char c : cell.bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
      }
      return out;
    }
  }
  return std::u16string();
}

std::optional<double> CellNumber(const Cell& cell) {
  switch (cell.kind) {
    case ValueKind::kBoolean:
      return cell.integer != 0 ? -1.0 : 0.0;
    case ValueKind::kInteger:
      return static_cast<double>(cell.integer);
    case ValueKind::kSingle: {
      // The double of the float's shortest decimal form: 0.1f is 0.1, as
      // Access shows and compares it.
      char buffer[64];
      auto [end, error] =
          std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(cell.real));
      double value = cell.real;
      if (error == std::errc()) std::from_chars(buffer, end, value);
      return value;
    }
    case ValueKind::kDouble:
      return cell.real;
    case ValueKind::kDecimal: {
      const unsigned __int128 magnitude = cell.magnitude();
      if (magnitude < (static_cast<unsigned __int128>(1) << 53) && cell.scale <= 22) {
        // Both exact as doubles: one correctly rounded division.
        double power = 1;
        for (int i = 0; i < cell.scale; ++i) power *= 10;
        const double value = static_cast<double>(static_cast<uint64_t>(magnitude)) / power;
        return cell.negative ? -value : value;
      }
      const std::string text = Utf16ToUtf8(CellText(cell));
      double value = 0;
      std::from_chars(text.data(), text.data() + text.size(), value);
      return value;
    }
    default:
      return std::nullopt;
  }
}

bool OleDateParts(double date, DateParts* out) {
  int64_t days = 0, seconds = 0;
  if (!jet::SplitOleDate(date, &days, &seconds)) return false;
  int64_t y;
  unsigned m, d;
  CivilFromDays(days + jet::kOleEpochUnixDays, &y, &m, &d);
  *out = {static_cast<int>(y),
          static_cast<int>(m),
          static_cast<int>(d),
          static_cast<int>(seconds / 3600),
          static_cast<int>(seconds / 60 % 60),
          static_cast<int>(seconds % 60)};
  return true;
}

}  // namespace herbal::driver
