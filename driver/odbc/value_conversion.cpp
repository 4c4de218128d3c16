#include "driver/odbc/value_conversion.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <type_traits>

#include "common/unicode.h"
#include "driver/core/value_decoder.h"
#include "driver/odbc/text.h"

namespace herbal::odbc {
namespace {

using driver::ColumnType;

constexpr SQLULEN kLongDataSize = 1073741823;  // Access's size for memo and OLE

bool IsText(ColumnType type) { return type == ColumnType::kText || type == ColumnType::kMemo; }
bool IsBytes(ColumnType type) { return type == ColumnType::kBinary || type == ColumnType::kOle; }

std::string ToHex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

std::string Utf16Bytes(std::u16string_view text) {
  std::string out(text.size() * sizeof(SQLWCHAR), '\0');
  std::memcpy(out.data(), text.data(), out.size());
  return out;
}

// Writes variable-length data; see WriteCell for the rules.
SQLRETURN WriteVariable(const std::string& bytes, size_t unit, bool terminate, SQLPOINTER target,
                        SQLLEN buffer_length, SQLLEN* indicator, ChunkState* chunk,
                        Diagnostics& diag) {
  size_t offset = chunk ? chunk->offset : 0;
  size_t remaining = bytes.size() - offset;
  if (indicator != nullptr) *indicator = static_cast<SQLLEN>(remaining);
  size_t terminator = terminate ? unit : 0;
  if (target == nullptr || buffer_length < 0 || static_cast<size_t>(buffer_length) < terminator) {
    if (target != nullptr && buffer_length < 0) return diag.Fail(DriverError::kInvalidBufferLength);
    // Length query: nothing is consumed.
    if (remaining == 0 && chunk) chunk->finished = true;
    return remaining == 0 ? SQL_SUCCESS : diag.Warn(DriverError::kStringTruncated);
  }
  size_t room = static_cast<size_t>(buffer_length) - terminator;
  room -= room % unit;
  size_t n = std::min(room, remaining);
  if (n < remaining) {
    const unsigned char* data = reinterpret_cast<const unsigned char*>(bytes.data()) + offset;
    // A UTF-8 piece ends on a whole character (each piece is valid UTF-8;
    // the lengths say what is left). A UTF-16 piece of SQLGetData fills the
    // buffer, which may end between the two halves of a surrogate pair that
    // the next piece completes: pyodbc, QODBC and the program's data-access
    // layer all join pieces assuming full buffers. A bound column's value,
    // which no piece follows, is cut before the pair.
    if (unit == 1 && terminate) {
      while (n > 0 && (data[n] & 0xC0) == 0x80) --n;  // not inside a UTF-8 sequence
    } else if (unit == 2 && n >= 2 && chunk == nullptr) {
      char16_t last;
      std::memcpy(&last, data + n - 2, 2);
      if (IsHighSurrogate(last)) n -= 2;
    }
    if (n == 0 && room > 0) {
      return diag.Fail(DriverError::kInvalidBufferLength,
                       "the buffer cannot hold one whole character");
    }
  }
  char* out = static_cast<char*>(target);
  std::memcpy(out, bytes.data() + offset, n);
  if (terminate) std::memset(out + n, 0, terminator);
  if (chunk) {
    chunk->offset += n;
    if (chunk->offset == bytes.size()) chunk->finished = true;
  }
  return n < remaining ? diag.Warn(DriverError::kStringTruncated) : SQL_SUCCESS;
}

enum class ParseResult { kOk, kFraction, kNotANumber, kOutOfRange };

// Parses the core's C-locale number text into T.
template <typename T>
ParseResult ParseNumber(const std::string& text, T* out) {
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  while (begin < end && *begin == ' ') ++begin;
  if constexpr (std::is_floating_point_v<T>) {
    double value = 0;
    auto [ptr, error] = std::from_chars(begin, end, value);
    if (error == std::errc::result_out_of_range) return ParseResult::kOutOfRange;
    if (error != std::errc() || ptr != end) return ParseResult::kNotANumber;
    if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<T>::max()) {
      return ParseResult::kOutOfRange;
    }
    *out = static_cast<T>(value);
    return ParseResult::kOk;
  } else {
    T value = 0;
    auto [ptr, error] = std::from_chars(begin, end, value);
    if (error == std::errc() && ptr == end) {
      *out = value;
      return ParseResult::kOk;
    }
    if (error == std::errc::result_out_of_range) return ParseResult::kOutOfRange;
    double real = 0;
    auto [ptr2, error2] = std::from_chars(begin, end, real);
    if (error2 != std::errc() || ptr2 != end || !std::isfinite(real)) {
      return ParseResult::kNotANumber;
    }
    double whole = std::trunc(real);
    if (whole < static_cast<double>(std::numeric_limits<T>::min()) ||
        whole > static_cast<double>(std::numeric_limits<T>::max())) {
      return ParseResult::kOutOfRange;
    }
    *out = static_cast<T>(whole);
    return whole == real ? ParseResult::kOk : ParseResult::kFraction;
  }
}

template <typename T>
SQLRETURN WriteNumber(const std::string& text, SQLPOINTER target, SQLLEN* indicator,
                      Diagnostics& diag) {
  T value{};
  switch (ParseNumber(text, &value)) {
    case ParseResult::kNotANumber:
      return diag.Fail(DriverError::kInvalidCharacterValue, "'" + text + "' is not a number");
    case ParseResult::kOutOfRange:
      return diag.Fail(DriverError::kNumericOutOfRange, "'" + text + "'");
    case ParseResult::kFraction:
      if (target) std::memcpy(target, &value, sizeof value);
      if (indicator) *indicator = sizeof value;
      return diag.Warn(DriverError::kFractionalTruncation);
    case ParseResult::kOk:
      break;
  }
  if (target) std::memcpy(target, &value, sizeof value);
  if (indicator) *indicator = sizeof value;
  return SQL_SUCCESS;
}

struct DateTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  unsigned fraction = 0;  // nanoseconds
};

bool ParseDateTime(const std::string& text, DateTime* out) {
  DateTime t;
  int consumed = 0;
  if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d%n", &t.year, &t.month, &t.day, &t.hour,
                  &t.minute, &t.second, &consumed) == 6) {
    // An extended Date/Time has up to seven digits of a second's fraction.
    size_t at = static_cast<size_t>(consumed);
    if (at < text.size() && text[at] == '.') {
      unsigned scale = 100000000;
      for (++at; at < text.size() && text[at] >= '0' && text[at] <= '9' && scale > 0; ++at) {
        t.fraction += static_cast<unsigned>(text[at] - '0') * scale;
        scale /= 10;
      }
    }
    if (at == text.size()) {
      *out = t;
      return true;
    }
  }
  consumed = 0;
  if (std::sscanf(text.c_str(), "%d-%d-%d%n", &t.year, &t.month, &t.day, &consumed) == 3 &&
      static_cast<size_t>(consumed) == text.size()) {
    *out = t;
    return true;
  }
  return false;
}

template <typename T>
SQLRETURN WriteStruct(const T& value, SQLPOINTER target, SQLLEN* indicator) {
  if (target) std::memcpy(target, &value, sizeof value);
  if (indicator) *indicator = sizeof value;
  return SQL_SUCCESS;
}

// Writes a date and time as the struct a date, time or timestamp C type
// names: a date drops the time, a time the date; only a timestamp keeps the
// second's fraction.
SQLRETURN WriteDateStruct(SQLSMALLINT c_type, const DateTime& t, SQLPOINTER target,
                          SQLLEN* indicator) {
  if (c_type == SQL_C_TYPE_DATE || c_type == SQL_C_DATE) {
    SQL_DATE_STRUCT d{static_cast<SQLSMALLINT>(t.year), static_cast<SQLUSMALLINT>(t.month),
                      static_cast<SQLUSMALLINT>(t.day)};
    return WriteStruct(d, target, indicator);
  }
  if (c_type == SQL_C_TYPE_TIME || c_type == SQL_C_TIME) {
    SQL_TIME_STRUCT tm{static_cast<SQLUSMALLINT>(t.hour), static_cast<SQLUSMALLINT>(t.minute),
                       static_cast<SQLUSMALLINT>(t.second)};
    return WriteStruct(tm, target, indicator);
  }
  SQL_TIMESTAMP_STRUCT ts{};
  ts.year = static_cast<SQLSMALLINT>(t.year);
  ts.month = static_cast<SQLUSMALLINT>(t.month);
  ts.day = static_cast<SQLUSMALLINT>(t.day);
  ts.hour = static_cast<SQLUSMALLINT>(t.hour);
  ts.minute = static_cast<SQLUSMALLINT>(t.minute);
  ts.second = static_cast<SQLUSMALLINT>(t.second);
  ts.fraction = t.fraction;
  return WriteStruct(ts, target, indicator);
}

// Calls write(std::type_identity<T>{}) with the C++ type T of an integer or
// floating C type (SQL_C_TINYINT ... SQL_C_DOUBLE) and returns its result;
// the caller passes only those C types.
template <typename Write>
SQLRETURN WithNumberCType(SQLSMALLINT c_type, const Write& write) {
  switch (c_type) {
    case SQL_C_STINYINT:
    case SQL_C_TINYINT:
      return write(std::type_identity<signed char>{});
    case SQL_C_UTINYINT:
      return write(std::type_identity<unsigned char>{});
    case SQL_C_SSHORT:
    case SQL_C_SHORT:
      return write(std::type_identity<SQLSMALLINT>{});
    case SQL_C_USHORT:
      return write(std::type_identity<SQLUSMALLINT>{});
    case SQL_C_SLONG:
    case SQL_C_LONG:
      return write(std::type_identity<SQLINTEGER>{});
    case SQL_C_ULONG:
      return write(std::type_identity<SQLUINTEGER>{});
    case SQL_C_SBIGINT:
      return write(std::type_identity<SQLBIGINT>{});
    case SQL_C_UBIGINT:
      return write(std::type_identity<SQLUBIGINT>{});
    case SQL_C_FLOAT:
      return write(std::type_identity<float>{});
    case SQL_C_DOUBLE:
    default:  // the callers pass number C types only
      return write(std::type_identity<double>{});
  }
}

// A typed cell's number for a fixed-size target: integers and decimals
// exactly (the whole part and whether a fraction was dropped), reals as
// they are. False for a value that is no number (a date, a GUID).
struct TypedNumber {
  bool integral = true;  // whole/fraction hold it; else `real`
  __int128 whole = 0;
  bool fraction = false;
  double real = 0;
};

bool NumberOfCell(const driver::Cell& cell, TypedNumber* out) {
  using driver::ValueKind;
  switch (cell.kind) {
    case ValueKind::kBoolean:
    case ValueKind::kInteger:
      out->whole = cell.integer;
      return true;
    case ValueKind::kSingle:
    case ValueKind::kDouble:
      out->integral = false;
      out->real = cell.real;
      return true;
    case ValueKind::kDecimal: {
      unsigned __int128 power = 1;
      for (int i = 0; i < cell.scale; ++i) power *= 10;
      const unsigned __int128 magnitude = cell.magnitude();
      const unsigned __int128 whole = magnitude / power;
      if (whole > static_cast<unsigned __int128>(std::numeric_limits<int64_t>::max())) {
        out->integral = false;  // beyond every integer target: out of range either way
        out->real = (cell.negative ? -1.0 : 1.0) * static_cast<double>(whole);
        return true;
      }
      out->whole = cell.negative ? -static_cast<__int128>(whole) : static_cast<__int128>(whole);
      out->fraction = magnitude % power != 0;
      out->real = driver::CellNumber(cell).value_or(0);
      return true;
    }
    default:
      return false;
  }
}

// Writes a typed number into an integer or floating target, with the rules
// of WriteNumber (22003 out of range, 01S07 for a dropped fraction).
template <typename T>
SQLRETURN WriteTypedNumber(const driver::Cell& cell, SQLPOINTER target, SQLLEN* indicator,
                           Diagnostics& diag) {
  TypedNumber n;
  if (!NumberOfCell(cell, &n)) {
    const std::string text = Utf16ToUtf8(driver::CellText(cell));
    return diag.Fail(DriverError::kInvalidCharacterValue, "'" + text + "' is not a number");
  }
  auto out_of_range = [&] {
    const std::string text = Utf16ToUtf8(driver::CellText(cell));
    return diag.Fail(DriverError::kNumericOutOfRange, "'" + text + "'");
  };
  T value{};
  bool dropped = false;
  if constexpr (std::is_floating_point_v<T>) {
    // A decimal's double is its nearest; an integer's is exact.
    const double real = n.integral && cell.kind != driver::ValueKind::kDecimal
                            ? static_cast<double>(n.whole)
                            : n.real;
    if (std::isfinite(real) && std::fabs(real) > std::numeric_limits<T>::max()) {
      return out_of_range();
    }
    value = static_cast<T>(real);
  } else {
    __int128 whole = n.whole;
    if (!n.integral) {
      if (!std::isfinite(n.real)) {
        const std::string shown = Utf16ToUtf8(driver::CellText(cell));
        return diag.Fail(DriverError::kInvalidCharacterValue, "'" + shown + "' is not a number");
      }
      const double truncated = std::trunc(n.real);
      if (truncated < static_cast<double>(std::numeric_limits<T>::min()) ||
          truncated > static_cast<double>(std::numeric_limits<T>::max())) {
        return out_of_range();
      }
      whole = static_cast<__int128>(truncated);
      dropped = truncated != n.real;
    } else {
      dropped = n.fraction;
    }
    if (whole < static_cast<__int128>(std::numeric_limits<T>::min()) ||
        whole > static_cast<__int128>(std::numeric_limits<T>::max())) {
      return out_of_range();
    }
    value = static_cast<T>(whole);
  }
  if (target) std::memcpy(target, &value, sizeof value);
  if (indicator) *indicator = sizeof value;
  return dropped ? diag.Warn(DriverError::kFractionalTruncation) : SQL_SUCCESS;
}

SQLSMALLINT DefaultCType(ColumnType type) {
  switch (type) {
    case ColumnType::kBoolean:
      return SQL_C_BIT;
    case ColumnType::kByte:
      return SQL_C_UTINYINT;
    case ColumnType::kInteger:
      return SQL_C_SSHORT;
    case ColumnType::kLong:
      return SQL_C_SLONG;
    case ColumnType::kSingle:
      return SQL_C_FLOAT;
    case ColumnType::kDouble:
      return SQL_C_DOUBLE;
    case ColumnType::kDateTime:
      return SQL_C_TYPE_TIMESTAMP;
    case ColumnType::kBinary:
    case ColumnType::kOle:
      return SQL_C_BINARY;
    case ColumnType::kText:
    case ColumnType::kMemo:
      return SQL_C_WCHAR;
    case ColumnType::kBigInt:
      return SQL_C_SBIGINT;
    case ColumnType::kCurrency:
    case ColumnType::kGuid:
    case ColumnType::kNumeric:
      return SQL_C_CHAR;
  }
  return SQL_C_CHAR;
}

std::string FormatDouble(double value) {
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

SQLSMALLINT CTypeForSqlType(SQLSMALLINT sql_type) {
  switch (sql_type) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR:
    case SQL_DECIMAL:
    case SQL_NUMERIC:
    case SQL_GUID:
      return SQL_C_CHAR;
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_WLONGVARCHAR:
      return SQL_C_WCHAR;
    case SQL_BIT:
      return SQL_C_BIT;
    case SQL_TINYINT:
      return SQL_C_STINYINT;
    case SQL_SMALLINT:
      return SQL_C_SSHORT;
    case SQL_INTEGER:
      return SQL_C_SLONG;
    case SQL_BIGINT:
      return SQL_C_SBIGINT;
    case SQL_REAL:
      return SQL_C_FLOAT;
    case SQL_FLOAT:
    case SQL_DOUBLE:
      return SQL_C_DOUBLE;
    case SQL_TYPE_DATE:
    case SQL_DATE:
      return SQL_C_TYPE_DATE;
    case SQL_TYPE_TIME:
    case SQL_TIME:
      return SQL_C_TYPE_TIME;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
      return SQL_C_TYPE_TIMESTAMP;
    default:
      return SQL_C_BINARY;
  }
}

}  // namespace

SqlTypeInfo DescribeType(const driver::ColumnInfo& column, SQLINTEGER odbc_version, Charset api) {
  const bool odbc2 = odbc_version == SQL_OV_ODBC2;
  SqlTypeInfo info{SQL_WVARCHAR, 255,   0, 510, 255, "VARCHAR",
                   false,        false, 0, "'", "'", SQL_C_WCHAR};
  switch (column.type) {
    case ColumnType::kBoolean:
      info = {SQL_BIT, 1, 0, 1, 1, "BIT", false, false, 0, "", "", SQL_C_BIT};
      break;
    case ColumnType::kByte:
      info = {SQL_TINYINT, 3, 0, 1, 3, "BYTE", true, false, 10, "", "", SQL_C_UTINYINT};
      break;
    case ColumnType::kInteger:
      info = {SQL_SMALLINT, 5, 0, 2, 6, "SMALLINT", false, false, 10, "", "", SQL_C_SSHORT};
      break;
    case ColumnType::kLong:
      info = {SQL_INTEGER, 10, 0, 4, 11, "INTEGER", false, false, 10, "", "", SQL_C_SLONG};
      break;
    case ColumnType::kBigInt:
      info = {SQL_BIGINT, 19, 0, 8, 20, "BIGINT", false, false, 10, "", "", SQL_C_SBIGINT};
      break;
    case ColumnType::kCurrency:
      info = {SQL_NUMERIC, 19, 4, 21, 21, "CURRENCY", false, false, 10, "", "", SQL_C_CHAR};
      break;
    case ColumnType::kSingle:
      info = {SQL_REAL, 24, 0, 4, 14, "REAL", false, false, 2, "", "", SQL_C_FLOAT};
      break;
    case ColumnType::kDouble:
      info = {SQL_DOUBLE, 53, 0, 8, 24, "DOUBLE", false, false, 2, "", "", SQL_C_DOUBLE};
      break;
    case ColumnType::kDateTime:
      // "YYYY-MM-DD hh:mm:ss", and ".fffffff" where the column has a fraction.
      info = {static_cast<SQLSMALLINT>(odbc2 ? SQL_TIMESTAMP : SQL_TYPE_TIMESTAMP),
              column.precision ? 20u + column.precision : 19u,
              static_cast<SQLSMALLINT>(column.precision),
              sizeof(SQL_TIMESTAMP_STRUCT),
              column.precision ? 20 + column.precision : 19,
              "DATETIME",
              false,
              false,
              0,
              "#",
              "#",
              SQL_C_TYPE_TIMESTAMP};
      break;
    case ColumnType::kBinary: {
      SQLULEN size = column.size ? column.size : 255;
      info = {SQL_VARBINARY,
              size,
              0,
              static_cast<SQLLEN>(size),
              static_cast<SQLLEN>(size * 2),
              "VARBINARY",
              false,
              false,
              0,
              "0x",
              "",
              SQL_C_BINARY};
      break;
    }
    case ColumnType::kOle:
      info = {SQL_LONGVARBINARY,
              kLongDataSize,
              0,
              kLongDataSize,
              kLongDataSize,
              "LONGBINARY",
              false,
              false,
              0,
              "0x",
              "",
              SQL_C_BINARY};
      break;
    case ColumnType::kText: {
      const SQLULEN characters = column.size ? column.size : 255;
      const SQLULEN size = api == Charset::kUtf8 ? characters * 3 : characters;
      info = {SQL_WVARCHAR,
              size,
              0,
              static_cast<SQLLEN>(api == Charset::kUtf8 ? size : characters * 2),
              static_cast<SQLLEN>(size),
              "VARCHAR",
              false,
              false,
              0,
              "'",
              "'",
              SQL_C_WCHAR};
      break;
    }
    case ColumnType::kMemo:
      info = {SQL_WLONGVARCHAR,
              kLongDataSize,
              0,
              kLongDataSize,
              kLongDataSize,
              "LONGCHAR",
              false,
              false,
              0,
              "'",
              "'",
              SQL_C_WCHAR};
      break;
    case ColumnType::kGuid:
      info = {SQL_GUID, 36, 0, 16, 38, "GUID", false, false, 0, "{", "}", SQL_C_CHAR};
      break;
    case ColumnType::kNumeric: {
      // The column's own precision and scale; the widest Access allows for
      // a column that states none (a value of a computed expression).
      const SQLULEN precision = column.precision ? column.precision : 28;
      const SQLSMALLINT scale = column.precision ? column.scale : 0;
      const SQLLEN display = static_cast<SQLLEN>(precision) + 2;  // sign and point
      info = {SQL_NUMERIC, precision, scale, display, display, "DECIMAL",
              false,       false,     10,    "",      "",      SQL_C_CHAR};
      break;
    }
  }
  info.default_c_type = DefaultCType(column.type);
  return info;
}

namespace {

// The SQL type an application names for a parameter, by what it holds.
enum class SqlClass { kCharacter, kInteger, kBit, kReal, kDateTime, kBinary, kUnknown };

SqlClass ClassOf(SQLSMALLINT sql_type) {
  switch (sql_type) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_WLONGVARCHAR:
    case SQL_GUID:
      return SqlClass::kCharacter;
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT:
      return SqlClass::kInteger;
    case SQL_BIT:
      return SqlClass::kBit;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_NUMERIC:
    case SQL_DECIMAL:
      return SqlClass::kReal;
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
    case SQL_TYPE_TIMESTAMP:
    case SQL_DATE:
    case SQL_TIME:
    case SQL_TIMESTAMP:
      return SqlClass::kDateTime;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
      return SqlClass::kBinary;
    default:
      return SqlClass::kUnknown;
  }
}

template <typename T>
T Load(const void* value) {
  T v;
  std::memcpy(&v, value, sizeof v);
  return v;
}

std::u16string DateText(int year, int month, int day, int hour, int minute, int second) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour,
                minute, second);
  return Widen(buffer);
}

// A text value converted to a number: integral values as integers.
bool TextToNumber(std::u16string_view text, driver::sql::Parameter* out) {
  std::string ascii;
  for (char16_t c : text) {
    if (c > 127) return false;
    ascii += static_cast<char>(c);
  }
  const size_t first = ascii.find_first_not_of(' ');
  const size_t last = ascii.find_last_not_of(' ');
  if (first == std::string::npos) return false;
  ascii = ascii.substr(first, last - first + 1);
  if (!ascii.empty() && ascii[0] == '+') ascii.erase(0, 1);
  int64_t integer = 0;
  auto [iend, ierror] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), integer);
  if (ierror == std::errc() && iend == ascii.data() + ascii.size()) {
    *out = driver::sql::Parameter::Integer(integer);
    return true;
  }
  double real = 0;
  auto [rend, rerror] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), real);
  if (rerror != std::errc() || rend != ascii.data() + ascii.size() || !std::isfinite(real)) {
    return false;
  }
  *out = driver::sql::Parameter::Real(real);
  return true;
}

}  // namespace

bool IsDataAtExecution(const ParameterBinding& binding, SQLLEN offset) {
  if (binding.indicator == nullptr) return false;
  const SQLLEN length =
      *reinterpret_cast<const SQLLEN*>(reinterpret_cast<const char*>(binding.indicator) + offset);
  return length == SQL_DATA_AT_EXEC || length <= SQL_LEN_DATA_AT_EXEC_OFFSET;
}

SQLSMALLINT ParameterCType(const ParameterBinding& binding) {
  return binding.c_type == SQL_C_DEFAULT ? CTypeForSqlType(binding.sql_type) : binding.c_type;
}

size_t FixedCTypeSize(SQLSMALLINT c_type) {
  switch (c_type) {
    case SQL_C_BIT:
    case SQL_C_STINYINT:
    case SQL_C_TINYINT:
    case SQL_C_UTINYINT:
      return 1;
    case SQL_C_SSHORT:
    case SQL_C_SHORT:
    case SQL_C_USHORT:
      return sizeof(SQLSMALLINT);
    case SQL_C_SLONG:
    case SQL_C_LONG:
    case SQL_C_ULONG:
      return sizeof(SQLINTEGER);
    case SQL_C_SBIGINT:
    case SQL_C_UBIGINT:
      return sizeof(SQLBIGINT);
    case SQL_C_FLOAT:
      return sizeof(float);
    case SQL_C_DOUBLE:
      return sizeof(double);
    case SQL_C_TYPE_DATE:
    case SQL_C_DATE:
      return sizeof(SQL_DATE_STRUCT);
    case SQL_C_TYPE_TIME:
    case SQL_C_TIME:
      return sizeof(SQL_TIME_STRUCT);
    case SQL_C_TYPE_TIMESTAMP:
    case SQL_C_TIMESTAMP:
      return sizeof(SQL_TIMESTAMP_STRUCT);
    default:
      return 0;
  }
}

SQLRETURN RenderParameter(const ParameterBinding& binding, SQLLEN offset, size_t number,
                          Diagnostics& diag, driver::sql::Parameter* out) {
  using driver::sql::Parameter;
  auto shift = [offset](auto* pointer) {
    using P = decltype(pointer);
    return pointer == nullptr ? pointer
                              : reinterpret_cast<P>(reinterpret_cast<char*>(pointer) + offset);
  };
  SQLLEN* indicator = shift(binding.indicator);
  const void* value = shift(static_cast<char*>(binding.value));
  SQLSMALLINT c_type = ParameterCType(binding);
  const bool is_text = c_type == SQL_C_CHAR || c_type == SQL_C_WCHAR;
  const bool is_bytes = c_type == SQL_C_BINARY;
  SQLLEN length = indicator ? *indicator : (is_text ? SQL_NTS : 0);
  const std::string which = "parameter " + std::to_string(number);

  if (length == SQL_NULL_DATA) {
    *out = Parameter::Null();
    return SQL_SUCCESS;
  }
  if (length == SQL_DATA_AT_EXEC || length <= SQL_LEN_DATA_AT_EXEC_OFFSET) {
    return diag.Fail(DriverError::kFunctionSequence,
                     which + ": its value comes through SQLParamData and SQLPutData");
  }
  if (value == nullptr) return diag.Fail(DriverError::kInvalidNullPointer, which);
  if (is_bytes && length < 0) {
    return diag.Fail(DriverError::kInvalidBufferLength, which + ": binary data needs its length");
  }

  // First the value as the application holds it.
  Parameter held;
  switch (c_type) {
    case SQL_C_CHAR: {
      std::optional<std::u16string> text =
          ReadUtf8Input(static_cast<const SQLCHAR*>(value), length);
      if (!text) {
        return diag.Fail(DriverError::kInvalidCharacterValue,
                         which + " is not UTF-8 text (8-bit text must be UTF-8)");
      }
      held = Parameter::Text(std::move(*text));
      break;
    }
    case SQL_C_WCHAR: {
      SQLLEN units = length == SQL_NTS ? SQL_NTS : length / SQLLEN{sizeof(SQLWCHAR)};
      held = Parameter::Text(ReadUtf16Input(static_cast<const SQLWCHAR*>(value), units));
      break;
    }
    case SQL_C_BINARY:
      held = Parameter::Bytes(
          std::string(static_cast<const char*>(value), static_cast<size_t>(length)));
      break;
    case SQL_C_BIT:
      // Access's Yes is -1.
      held = Parameter::Integer(Load<unsigned char>(value) != 0 ? -1 : 0);
      break;
    case SQL_C_STINYINT:
    case SQL_C_TINYINT:
      held = Parameter::Integer(Load<signed char>(value));
      break;
    case SQL_C_UTINYINT:
      held = Parameter::Integer(Load<unsigned char>(value));
      break;
    case SQL_C_SSHORT:
    case SQL_C_SHORT:
      held = Parameter::Integer(Load<SQLSMALLINT>(value));
      break;
    case SQL_C_USHORT:
      held = Parameter::Integer(Load<SQLUSMALLINT>(value));
      break;
    case SQL_C_SLONG:
    case SQL_C_LONG:
      held = Parameter::Integer(Load<SQLINTEGER>(value));
      break;
    case SQL_C_ULONG:
      held = Parameter::Integer(Load<SQLUINTEGER>(value));
      break;
    case SQL_C_SBIGINT:
      held = Parameter::Integer(Load<SQLBIGINT>(value));
      break;
    case SQL_C_UBIGINT: {
      const SQLUBIGINT v = Load<SQLUBIGINT>(value);
      if (v > static_cast<SQLUBIGINT>(std::numeric_limits<int64_t>::max())) {
        held = Parameter::Real(static_cast<double>(v));
      } else {
        held = Parameter::Integer(static_cast<int64_t>(v));
      }
      break;
    }
    case SQL_C_DOUBLE:
      held = Parameter::Real(Load<double>(value));
      break;
    case SQL_C_FLOAT:
      held = Parameter::Real(Load<float>(value));
      break;
    case SQL_C_TYPE_DATE:
    case SQL_C_DATE: {
      // Access keeps a date as midnight of that day.
      const auto d = Load<SQL_DATE_STRUCT>(value);
      held = Parameter::Text(DateText(d.year, d.month, d.day, 0, 0, 0));
      break;
    }
    case SQL_C_TYPE_TIME:
    case SQL_C_TIME: {
      // ... and a time of day as that time on day zero, 1899-12-30.
      const auto t = Load<SQL_TIME_STRUCT>(value);
      held = Parameter::Text(DateText(1899, 12, 30, t.hour, t.minute, t.second));
      break;
    }
    case SQL_C_TYPE_TIMESTAMP:
    case SQL_C_TIMESTAMP: {
      const auto t = Load<SQL_TIMESTAMP_STRUCT>(value);
      held = Parameter::Text(DateText(t.year, t.month, t.day, t.hour, t.minute, t.second));
      break;
    }
    default:
      return diag.Fail(DriverError::kFeatureNotImplemented,
                       which + ": C type " + std::to_string(c_type) + " is not supported");
  }

  // Then converted to the SQL type the application named.
  const bool is_date = c_type == SQL_C_TYPE_DATE || c_type == SQL_C_DATE ||
                       c_type == SQL_C_TYPE_TIME || c_type == SQL_C_TIME ||
                       c_type == SQL_C_TYPE_TIMESTAMP || c_type == SQL_C_TIMESTAMP;
  switch (ClassOf(binding.sql_type)) {
    case SqlClass::kCharacter:
      if (held.kind == Parameter::Kind::kInteger) {
        held = Parameter::Text(Widen(std::to_string(held.integer)));
      } else if (held.kind == Parameter::Kind::kReal) {
        held = Parameter::Text(Widen(FormatDouble(held.real)));
      }
      break;
    case SqlClass::kInteger:
    case SqlClass::kReal:
    case SqlClass::kBit:
      if (is_date || held.kind == Parameter::Kind::kBytes) {
        return diag.Fail(DriverError::kRestrictedDataType,
                         which + ": this C type cannot be sent as a number");
      }
      if (held.kind == Parameter::Kind::kText) {
        Parameter number;
        if (!TextToNumber(held.text, &number)) {
          return diag.Fail(DriverError::kInvalidCharacterValue,
                           which + ": '" + Utf16ToUtf8(held.text) + "' is not a number");
        }
        held = std::move(number);
      }
      if (ClassOf(binding.sql_type) == SqlClass::kBit) {
        const bool set =
            held.kind == Parameter::Kind::kInteger ? held.integer != 0 : held.real != 0;
        held = Parameter::Integer(set ? -1 : 0);
      }
      break;
    case SqlClass::kDateTime:
      if (held.kind != Parameter::Kind::kText) {
        return diag.Fail(DriverError::kRestrictedDataType,
                         which + ": this C type cannot be sent as a date");
      }
      break;
    case SqlClass::kBinary:
    case SqlClass::kUnknown:
      break;
  }
  *out = std::move(held);
  return SQL_SUCCESS;
}

namespace {

// A typed cell into a fixed-size target: numbers from their value, dates
// from their OLE date; one call returns it, the next SQL_NO_DATA.
SQLRETURN WriteTypedFixed(const driver::Cell& cell, SQLSMALLINT c_type, SQLPOINTER target,
                          SQLLEN* indicator, ChunkState* chunk, Diagnostics& diag) {
  SQLRETURN rc = SQL_SUCCESS;
  switch (c_type) {
    case SQL_C_BIT: {
      TypedNumber n;
      if (!NumberOfCell(cell, &n)) {
        const std::string shown = Utf16ToUtf8(driver::CellText(cell));
        rc = diag.Fail(DriverError::kInvalidCharacterValue, "'" + shown + "' is not a number");
        break;
      }
      // Yes/No is its bit; any other number must be 0 or 1.
      const double value = n.integral ? static_cast<double>(n.whole) : std::trunc(n.real);
      if (cell.kind == driver::ValueKind::kBoolean) {
        rc = WriteStruct(static_cast<unsigned char>(cell.integer != 0), target, indicator);
      } else if (!(value == 0 || value == 1)) {
        const std::string shown = Utf16ToUtf8(driver::CellText(cell));
        rc = diag.Fail(DriverError::kNumericOutOfRange, "'" + shown + "'");
      } else {
        rc = WriteStruct(static_cast<unsigned char>(value), target, indicator);
      }
      break;
    }
    case SQL_C_STINYINT:
    case SQL_C_TINYINT:
    case SQL_C_UTINYINT:
    case SQL_C_SSHORT:
    case SQL_C_SHORT:
    case SQL_C_USHORT:
    case SQL_C_SLONG:
    case SQL_C_LONG:
    case SQL_C_ULONG:
    case SQL_C_SBIGINT:
    case SQL_C_UBIGINT:
    case SQL_C_DOUBLE:
    case SQL_C_FLOAT:
      rc = WithNumberCType(c_type, [&](auto number) {
        return WriteTypedNumber<typename decltype(number)::type>(cell, target, indicator, diag);
      });
      break;
    case SQL_C_TYPE_TIMESTAMP:
    case SQL_C_TIMESTAMP:
    case SQL_C_TYPE_DATE:
    case SQL_C_DATE:
    case SQL_C_TYPE_TIME:
    case SQL_C_TIME: {
      driver::DateParts t;
      if (cell.kind != driver::ValueKind::kDateTime || !driver::OleDateParts(cell.real, &t)) {
        const std::string shown = Utf16ToUtf8(driver::CellText(cell));
        rc = diag.Fail(DriverError::kInvalidCharacterValue, "'" + shown + "' is not a date");
        break;
      }
      rc = WriteDateStruct(c_type, DateTime{t.year, t.month, t.day, t.hour, t.minute, t.second},
                           target, indicator);
      break;
    }
    default:
      return diag.Fail(DriverError::kRestrictedDataType,
                       "C type " + std::to_string(c_type) + " is not supported");
  }
  if (chunk && SQL_SUCCEEDED(rc)) chunk->finished = true;
  return rc;
}

}  // namespace

SQLRETURN WriteCell(const driver::Cell& cell, const driver::ColumnInfo& column,
                    SQLINTEGER odbc_version, SQLSMALLINT c_type, SQLPOINTER target,
                    SQLLEN buffer_length, SQLLEN* indicator, ChunkState* chunk, Diagnostics& diag) {
  if (chunk && chunk->finished) return SQL_NO_DATA;
  if (c_type == SQL_C_DEFAULT) c_type = DescribeType(column, odbc_version).default_c_type;

  if (cell.is_null) {
    if (indicator == nullptr) return diag.Fail(DriverError::kIndicatorRequired);
    *indicator = SQL_NULL_DATA;
    if (chunk) chunk->finished = true;
    return SQL_SUCCESS;
  }

  // A typed value becomes text only for a text target.
  const bool typed = cell.kind != driver::ValueKind::kNull &&
                     cell.kind != driver::ValueKind::kText &&
                     cell.kind != driver::ValueKind::kBytes;
  const bool text_target = c_type == SQL_C_CHAR || c_type == SQL_C_WCHAR || c_type == SQL_C_BINARY;
  if (typed && !text_target) return WriteTypedFixed(cell, c_type, target, indicator, chunk, diag);
  std::u16string rendered;
  if (typed || (cell.kind == driver::ValueKind::kBytes && !IsBytes(column.type))) {
    rendered = driver::CellText(cell);
  }
  const std::u16string& shown = rendered.empty() ? cell.text : rendered;

  // Text that fits the buffer whole goes there directly, without the copy a
  // value returned in pieces needs.
  if (c_type == SQL_C_WCHAR && !IsBytes(column.type) && (!chunk || !chunk->started) &&
      target != nullptr && buffer_length >= 0 &&
      (shown.size() + 1) * sizeof(SQLWCHAR) <= static_cast<size_t>(buffer_length)) {
    const size_t bytes = shown.size() * sizeof(SQLWCHAR);
    std::memcpy(target, shown.data(), bytes);
    std::memset(static_cast<char*>(target) + bytes, 0, sizeof(SQLWCHAR));
    if (indicator != nullptr) *indicator = static_cast<SQLLEN>(bytes);
    if (chunk) {
      chunk->started = true;
      chunk->finished = true;
    }
    return SQL_SUCCESS;
  }
  if (c_type == SQL_C_CHAR || c_type == SQL_C_WCHAR || c_type == SQL_C_BINARY) {
    if (!chunk || !chunk->started) {
      ChunkState fresh;
      fresh.started = true;
      if (c_type == SQL_C_CHAR) {
        fresh.bytes = IsBytes(column.type) ? ToHex(cell.bytes) : Utf16ToUtf8(shown);
      } else if (c_type == SQL_C_WCHAR) {
        fresh.bytes = Utf16Bytes(IsBytes(column.type) ? Widen(ToHex(cell.bytes)) : shown);
      } else {
        fresh.bytes = IsBytes(column.type)  ? cell.bytes
                      : IsText(column.type) ? Utf16Bytes(shown)
                                            : Utf16ToUtf8(shown);
      }
      if (chunk) {
        *chunk = std::move(fresh);
      } else {
        ChunkState local = std::move(fresh);
        size_t unit = c_type == SQL_C_WCHAR ? 2 : 1;
        return WriteVariable(local.bytes, unit, c_type != SQL_C_BINARY, target, buffer_length,
                             indicator, nullptr, diag);
      }
    }
    size_t unit = c_type == SQL_C_WCHAR ? 2 : 1;
    return WriteVariable(chunk->bytes, unit, c_type != SQL_C_BINARY, target, buffer_length,
                         indicator, chunk, diag);
  }

  // Fixed-size targets: one call returns the value, the next SQL_NO_DATA.
  if (IsBytes(column.type)) return diag.Fail(DriverError::kRestrictedDataType);
  const std::string text = Utf16ToUtf8(shown);
  SQLRETURN rc = SQL_SUCCESS;
  switch (c_type) {
    case SQL_C_BIT: {
      unsigned char bit = 0;
      ParseResult r = ParseNumber(text, &bit);
      if (r == ParseResult::kNotANumber) {
        rc = diag.Fail(DriverError::kInvalidCharacterValue, "'" + text + "' is not a number");
      } else if (r == ParseResult::kOutOfRange || bit > 1) {
        rc = diag.Fail(DriverError::kNumericOutOfRange, "'" + text + "'");
      } else {
        rc = WriteStruct(bit, target, indicator);
      }
      break;
    }
    case SQL_C_STINYINT:
    case SQL_C_TINYINT:
    case SQL_C_UTINYINT:
    case SQL_C_SSHORT:
    case SQL_C_SHORT:
    case SQL_C_USHORT:
    case SQL_C_SLONG:
    case SQL_C_LONG:
    case SQL_C_ULONG:
    case SQL_C_SBIGINT:
    case SQL_C_UBIGINT:
    case SQL_C_DOUBLE:
    case SQL_C_FLOAT:
      rc = WithNumberCType(c_type, [&](auto number) {
        return WriteNumber<typename decltype(number)::type>(text, target, indicator, diag);
      });
      break;
    case SQL_C_TYPE_TIMESTAMP:
    case SQL_C_TIMESTAMP:
    case SQL_C_TYPE_DATE:
    case SQL_C_DATE:
    case SQL_C_TYPE_TIME:
    case SQL_C_TIME: {
      DateTime t;
      if (!ParseDateTime(text, &t)) {
        rc = diag.Fail(DriverError::kInvalidCharacterValue, "'" + text + "' is not a date");
        break;
      }
      rc = WriteDateStruct(c_type, t, target, indicator);
      break;
    }
    default:
      return diag.Fail(DriverError::kRestrictedDataType,
                       "C type " + std::to_string(c_type) + " is not supported");
  }
  if (chunk && SQL_SUCCEEDED(rc)) chunk->finished = true;
  return rc;
}

}  // namespace herbal::odbc
