#include "writer/column_value.h"

#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <limits>

#include "common/ascii.h"
#include "jet/coding.h"
#include "jet/ole_date.h"

namespace herbal::writer {
namespace {

// The value as an error message quotes it: whole when short, else its start.
std::string Quoted(std::string_view text) {
  constexpr size_t kMaxShown = 60;
  size_t n = text.size();
  if (n > kMaxShown) {
    n = kMaxShown;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;  // whole characters
  }
  std::string out(1, '"');
  out.append(text.substr(0, n));
  out.append(n < text.size() ? "...\"" : "\"");
  return out;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A whole number with an optional sign and nothing else.
bool ParseWhole(std::string_view text, int64_t min, int64_t max, int64_t* value) {
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty() || (digits.size() < text.size() && digits.front() == '-')) return false;
  int64_t v = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  if (ec != std::errc() || end != digits.data() + digits.size() || v < min || v > max) {
    return false;
  }
  *value = v;
  return true;
}

// Whether `text` is [+-]digits[.digits] (or [+-].digits), with an exponent
// [eE][+-]digits when `exponent` is allowed. *mantissa_nonzero tells whether
// a digit other than 0 stands before the exponent.
bool IsDecimal(std::string_view text, bool exponent, bool* mantissa_nonzero) {
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  *mantissa_nonzero = false;
  for (; i < text.size() && IsDigit(text[i]); ++i, ++digits) *mantissa_nonzero |= text[i] != '0';
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && IsDigit(text[i]); ++i, ++digits) {
      *mantissa_nonzero |= text[i] != '0';
    }
  }
  if (digits == 0) return false;
  if (exponent && i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t exponent_digits = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) ++exponent_digits;
    if (exponent_digits == 0) return false;
  }
  return i == text.size();
}

template <typename Float>
bool ParseFloat(std::string_view text, Float* value) {
  bool nonzero = false;
  if (!IsDecimal(text, true, &nonzero)) return false;
  if (text.front() == '+') text.remove_prefix(1);
  Float v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size()) return false;  // out of range
  if (nonzero && v == 0) return false;  // too small: it would read back as 0
  *value = v;
  return true;
}

// A decimal number with at most 4 decimal places, times 10000.
bool ParseCurrency(std::string_view text, int64_t* scaled) {
  bool nonzero = false;
  if (!IsDecimal(text, false, &nonzero)) return false;
  bool negative = false;
  if (text.front() == '+' || text.front() == '-') {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  const size_t point = text.find('.');
  std::string_view whole = text.substr(0, point);
  std::string_view fraction = point == std::string_view::npos ? "" : text.substr(point + 1);
  if (fraction.size() > 4) return false;
  // The limits of a 64-bit count of ten-thousandths.
  const __int128 max = negative ? -static_cast<__int128>(std::numeric_limits<int64_t>::min())
                                : std::numeric_limits<int64_t>::max();
  __int128 v = 0;
  for (char c : whole) {
    v = v * 10 + (c - '0');
    if (v * 10000 > max) return false;
  }
  for (size_t k = 0; k < 4; ++k) v = v * 10 + (k < fraction.size() ? fraction[k] - '0' : 0);
  if (v > max) return false;
  *scaled = static_cast<int64_t>(negative ? -v : v);
  return true;
}

bool ParseYesNo(std::string_view text, bool* yes) {
  for (std::string_view word : {"Yes", "True", "1"}) {
    if (EqualsIgnoringAsciiCase(text, word)) return *yes = true;
  }
  for (std::string_view word : {"No", "False", "0"}) {
    if (EqualsIgnoringAsciiCase(text, word)) {
      *yes = false;
      return true;
    }
  }
  return false;
}

bool ParseTwoOrFour(std::string_view text, int* value) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!IsDigit(c)) return false;
  }
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

bool ParseDateTime(std::string_view t, double* ole_date) {
  if (t.size() != 10 && t.size() != 16 && t.size() != 19) return false;
  if (t[4] != '-' || t[7] != '-') return false;
  int y = 0, m = 0, d = 0, hh = 0, mm = 0, ss = 0;
  if (!ParseTwoOrFour(t.substr(0, 4), &y) || !ParseTwoOrFour(t.substr(5, 2), &m) ||
      !ParseTwoOrFour(t.substr(8, 2), &d)) {
    return false;
  }
  if (t.size() > 10) {
    if ((t[10] != ' ' && t[10] != 'T') || t[13] != ':') return false;
    if (!ParseTwoOrFour(t.substr(11, 2), &hh) || !ParseTwoOrFour(t.substr(14, 2), &mm)) {
      return false;
    }
    if (t.size() == 19 && (t[16] != ':' || !ParseTwoOrFour(t.substr(17, 2), &ss))) return false;
  }
  using namespace std::chrono;
  const year_month_day date{year{y}, month{static_cast<unsigned>(m)},
                            day{static_cast<unsigned>(d)}};
  if (!date.ok() || y < 100 || hh > 23 || mm > 59 || ss > 59) return false;
  const int64_t days = (sys_days(date) - sys_days(year{1899} / 12 / 30)).count();
  *ole_date = jet::OleDate(days, hh * 3600 + mm * 60 + ss);
  return true;
}

namespace {

// The forms a type takes, as its error message names them.
std::string_view FormsOf(ColumnType type) {
  switch (type) {
    case ColumnType::kByte:
      return "a Byte (0 to 255)";
    case ColumnType::kInteger:
      return "an Integer (-32768 to 32767)";
    case ColumnType::kLong:
      return "a Long Integer (-2147483648 to 2147483647)";
    case ColumnType::kSingle:
      return "a Single (a decimal number such as -1.5 or 2.5E-3, from 1.4E-45 to 3.4E+38 in "
             "size, or 0)";
    case ColumnType::kDouble:
      return "a Double (a decimal number such as -1.5 or 2.5E-3, from 4.9E-324 to 1.8E+308 in "
             "size, or 0)";
    case ColumnType::kCurrency:
      return "a Currency value (a decimal number with at most 4 decimal places, from "
             "-922337203685477.5808 to 922337203685477.5807)";
    case ColumnType::kDateTime:
      return "a Date/Time (YYYY-MM-DD, YYYY-MM-DD HH:MM or YYYY-MM-DD HH:MM:SS, years 100 to "
             "9999)";
    case ColumnType::kYesNo:
      return "a Yes/No value (Yes, No, True, False, 1 or 0)";
    case ColumnType::kText:
    case ColumnType::kMemo:
      break;
  }
  return "a value of a fixed-length type";
}

// The stored bytes of `text`, or false when it is not a value of `type`.
bool Encode(ColumnType type, std::string_view text, std::string* bytes, bool* yes) {
  int64_t whole = 0;
  switch (type) {
    case ColumnType::kByte:
      if (!ParseWhole(text, 0, UINT8_MAX, &whole)) return false;
      *bytes = std::string(1, static_cast<char>(whole));
      return true;
    case ColumnType::kInteger:
      if (!ParseWhole(text, INT16_MIN, INT16_MAX, &whole)) return false;
      *bytes = jet::U16Bytes(static_cast<uint16_t>(whole));
      return true;
    case ColumnType::kLong:
      if (!ParseWhole(text, INT32_MIN, INT32_MAX, &whole)) return false;
      *bytes = jet::U32Bytes(static_cast<uint32_t>(whole));
      return true;
    case ColumnType::kSingle: {
      float v = 0;
      if (!ParseFloat(text, &v)) return false;
      uint32_t bits;
      static_assert(sizeof bits == sizeof v);
      std::memcpy(&bits, &v, sizeof bits);
      *bytes = jet::U32Bytes(bits);
      return true;
    }
    case ColumnType::kDouble: {
      double v = 0;
      if (!ParseFloat(text, &v)) return false;
      *bytes = jet::F64Bytes(v);
      return true;
    }
    case ColumnType::kCurrency: {
      int64_t scaled = 0;
      if (!ParseCurrency(text, &scaled)) return false;
      const auto bits = static_cast<uint64_t>(scaled);
      *bytes = jet::U32Bytes(static_cast<uint32_t>(bits)) +
               jet::U32Bytes(static_cast<uint32_t>(bits >> 32));
      return true;
    }
    case ColumnType::kDateTime: {
      double date = 0;
      if (!ParseDateTime(text, &date)) return false;
      *bytes = jet::F64Bytes(date);
      return true;
    }
    case ColumnType::kYesNo:
      if (!ParseYesNo(text, yes)) return false;
      bytes->clear();
      return true;
    case ColumnType::kText:
    case ColumnType::kMemo:
      break;
  }
  return false;
}

}  // namespace

herbal::Status EncodeColumnValue(ColumnType type, std::string_view text, std::string* bytes,
                                 bool* yes) {
  std::string stored;
  bool value = *yes;
  if (!Encode(type, text, &stored, &value)) {
    return Status::InvalidArgument(Quoted(text) + " is not " + std::string(FormsOf(type)));
  }
  *bytes = std::move(stored);
  *yes = value;
  return Status::OK();
}

}  // namespace herbal::writer
