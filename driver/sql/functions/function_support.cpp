#include "driver/sql/functions/function_support.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <limits>
#include <new>

#include "common/unicode.h"

namespace herbal::driver::sql::internal {
namespace {

// Runs `body`; an exception it throws becomes the function's error.
template <typename Body>
void Guard(sqlite3_context* ctx, Body&& body) noexcept {
  try {
    body();
  } catch (const std::bad_alloc&) {
    sqlite3_result_error_nomem(ctx);
  } catch (const std::exception& e) {
    sqlite3_result_error(ctx, e.what(), -1);
  } catch (...) {
    sqlite3_result_error(ctx, "internal error in an SQL function", -1);
  }
}

void GuardedScalar(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  const auto* def = static_cast<const FunctionDef*>(sqlite3_user_data(ctx));
  Guard(ctx, [&] { def->function(ctx, argc, argv); });
}

void GuardedStep(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  const auto* def = static_cast<const AggregateDef*>(sqlite3_user_data(ctx));
  Guard(ctx, [&] { def->step(ctx, argc, argv); });
}

void GuardedFinal(sqlite3_context* ctx) {
  const auto* def = static_cast<const AggregateDef*>(sqlite3_user_data(ctx));
  Guard(ctx, [&] { def->final(ctx); });
}

constexpr size_t kMaxValueInMessage = 40;

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

std::u16string_view Trimmed(std::u16string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// The value as a message shows it: 'text' (shortened) or the number.
std::string Shown(sqlite3_value* v) {
  if (sqlite3_value_type(v) == SQLITE_BLOB) return "a binary value";
  std::string s = ShortenedForMessage(Utf8(TextArg(v)), kMaxValueInMessage);
  if (sqlite3_value_type(v) == SQLITE_TEXT) return "'" + s + "'";
  return s;
}

// &H1F / &O17: VBA's hexadecimal and octal forms. Up to 4 digits make an
// Integer and up to 8 a Long, both signed, as VBA reads them (&HFFFF is -1).
std::optional<Number> ParseRadix(std::u16string_view digits, int radix) {
  if (digits.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char16_t c : digits) {
    int d;
    if (c >= u'0' && c <= u'9') {
      d = c - u'0';
    } else if (c >= u'a' && c <= u'f') {
      d = c - u'a' + 10;
    } else if (c >= u'A' && c <= u'F') {
      d = c - u'A' + 10;
    } else {
      return std::nullopt;
    }
    if (d >= radix) return std::nullopt;
    value = value * static_cast<uint64_t>(radix) + static_cast<uint64_t>(d);
    if (value > 0xFFFFFFFFu) return std::nullopt;
  }
  Number n;
  const bool integer16 = radix == 16 ? digits.size() <= 4 : value <= 0177777;
  if (integer16) {
    n.i = static_cast<int16_t>(static_cast<uint16_t>(value));
  } else {
    n.i = static_cast<int32_t>(static_cast<uint32_t>(value));
  }
  return n;
}

}  // namespace

bool IsNull(sqlite3_value* v) { return sqlite3_value_type(v) == SQLITE_NULL; }

void Fail(sqlite3_context* ctx, std::string_view fn, std::string_view what) {
  std::string message(fn);
  message += ": ";
  message += what;
  sqlite3_result_error(ctx, message.c_str(), static_cast<int>(message.size()));
}

std::string Utf8(std::u16string_view text) { return Utf16ToUtf8(text); }

std::u16string Utf16(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

std::optional<Number> ParseNumber(std::u16string_view text) {
  std::u16string_view s = Trimmed(text);
  if (s.empty()) return std::nullopt;
  if (s.size() > 2 && s[0] == u'&') {
    if (s[1] == u'H' || s[1] == u'h') return ParseRadix(s.substr(2), 16);
    if (s[1] == u'O' || s[1] == u'o') return ParseRadix(s.substr(2), 8);
  }
  std::string ascii;
  size_t i = 0;
  if (s[i] == u'+' || s[i] == u'-') ascii += static_cast<char>(s[i++]);
  size_t digits = 0;
  bool whole = true;
  while (i < s.size() && s[i] >= u'0' && s[i] <= u'9') ascii += static_cast<char>(s[i++]), ++digits;
  if (i < s.size() && s[i] == u'.') {
    whole = false;
    ascii += '.';
    ++i;
    while (i < s.size() && s[i] >= u'0' && s[i] <= u'9') {
      ascii += static_cast<char>(s[i++]);
      ++digits;
    }
  }
  if (digits == 0) return std::nullopt;
  if (i < s.size() && (s[i] == u'e' || s[i] == u'E' || s[i] == u'd' || s[i] == u'D')) {
    whole = false;
    ascii += 'e';
    ++i;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) ascii += static_cast<char>(s[i++]);
    size_t exponent_digits = 0;
    while (i < s.size() && s[i] >= u'0' && s[i] <= u'9') {
      ascii += static_cast<char>(s[i++]);
      ++exponent_digits;
    }
    if (exponent_digits == 0) return std::nullopt;
  }
  if (i != s.size()) return std::nullopt;
  Number n;
  if (whole && digits <= 18) {
    n.i = std::strtoll(ascii.c_str(), nullptr, 10);
    return n;
  }
  n.integer = false;
  n.d = std::strtod(ascii.c_str(), nullptr);
  if (!std::isfinite(n.d)) return std::nullopt;
  return n;
}

bool NumberArg(sqlite3_context* ctx, std::string_view fn, sqlite3_value* v, Number* out) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
      *out = Number{true, sqlite3_value_int64(v), 0};
      return true;
    case SQLITE_FLOAT:
      *out = Number{false, 0, sqlite3_value_double(v)};
      return true;
    case SQLITE_TEXT: {
      std::u16string_view text = ValueText16(v);
      if (auto n = ParseNumber(text)) {
        *out = *n;
        return true;
      }
      // A Date/Time value counts as its serial number, as in Access.
      if (text.size() == 19) {
        if (auto date = ParseDateText(text)) {
          *out = Number{false, 0, SerialFromDate(*date)};
          return true;
        }
      }
      break;
    }
    default:
      break;
  }
  Fail(ctx, fn, "type mismatch: " + Shown(v) + " is not a number");
  return false;
}

bool WholeArg(sqlite3_context* ctx, std::string_view fn, sqlite3_value* v, int64_t min, int64_t max,
              int64_t* out) {
  Number n;
  if (!NumberArg(ctx, fn, v, &n)) return false;
  if (n.integer) {
    if (n.i >= min && n.i <= max) {
      *out = n.i;
      return true;
    }
  } else {
    double r = std::nearbyint(n.d);  // halves to even, as VBA's CInt and CLng
    if (r >= static_cast<double>(min) && r <= static_cast<double>(max) && r < 9.2e18 &&
        r > -9.2e18) {
      *out = static_cast<int64_t>(r);
      return true;
    }
  }
  Fail(ctx, fn,
       "overflow: " + Shown(v) + " is outside " + std::to_string(min) + " to " +
           std::to_string(max));
  return false;
}

std::u16string NumberText(const Number& n) {
  char buf[40];
  if (n.integer) {
    std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(n.i));
  } else if (n.d == 0) {
    return u"0";
  } else if (std::fabs(n.d) < 1e15 && n.d == std::trunc(n.d)) {
    std::snprintf(buf, sizeof buf, "%.0f", n.d);
  } else {
    // VBA shows 15 significant digits and a signed two-digit exponent.
    std::snprintf(buf, sizeof buf, "%.15G", n.d);
  }
  return Utf16(buf);
}

std::u16string TextArg(sqlite3_value* v) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
      return {};
    case SQLITE_INTEGER:
      return NumberText(Number{true, sqlite3_value_int64(v), 0});
    case SQLITE_FLOAT:
      return NumberText(Number{false, 0, sqlite3_value_double(v)});
    default:
      return std::u16string(ValueText16(v));
  }
}

std::optional<AccessDateTime> ParseDateText(std::u16string_view text) {
  std::string ascii;
  for (char16_t c : text) {
    if (c >= 128) return std::nullopt;
    ascii += static_cast<char>(c);
  }
  return ParseAccessDate(ascii);
}

bool DateArg(sqlite3_context* ctx, std::string_view fn, sqlite3_value* v, AccessDateTime* out) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_TEXT:
      if (auto date = ParseDateText(ValueText16(v))) {
        *out = *date;
        return true;
      }
      break;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
      if (auto date = DateFromSerial(sqlite3_value_double(v))) {
        *out = *date;
        return true;
      }
      Fail(ctx, fn, "overflow: " + Shown(v) + " is not a date from the year 100 to 9999");
      return false;
    default:
      break;
  }
  Fail(ctx, fn, "type mismatch: " + Shown(v) + " is not a date");
  return false;
}

bool FitsLength(sqlite3_context* ctx, int64_t units) {
  const int limit = sqlite3_limit(sqlite3_context_db_handle(ctx), SQLITE_LIMIT_LENGTH, -1);
  if (units < 0 || units > limit / 2) {
    sqlite3_result_error_toobig(ctx);
    return false;
  }
  return true;
}

void ResultText(sqlite3_context* ctx, std::u16string_view text) {
  if (!FitsLength(ctx, static_cast<int64_t>(text.size()))) return;
  // Half of a surrogate pair (Left or Mid cut through one) cannot be held in
  // the engine's UTF-8 text: it becomes U+FFFD, visibly.
  std::u16string whole;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    const bool lead = c >= 0xD800 && c <= 0xDBFF;
    const bool trail = c >= 0xDC00 && c <= 0xDFFF;
    if (lead && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      ++i;
      continue;
    }
    if (lead || trail) {
      if (whole.empty()) whole = std::u16string(text);
      whole[i] = u'\uFFFD';
    }
  }
  if (!whole.empty()) text = whole;
  sqlite3_result_text16(ctx, text.data(), static_cast<int>(text.size() * 2), SQLITE_TRANSIENT);
}

void ResultDate(sqlite3_context* ctx, std::string_view fn, const AccessDateTime& value) {
  if (!InAccessRange(value)) {
    Fail(ctx, fn, "overflow: the date falls outside the years 100 to 9999");
    return;
  }
  std::string text = EngineDateText(value);
  sqlite3_result_text(ctx, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void ResultNumber(sqlite3_context* ctx, const Number& n) {
  if (n.integer) {
    sqlite3_result_int64(ctx, n.i);
  } else {
    sqlite3_result_double(ctx, n.d);
  }
}

std::u16string_view ValueText16(sqlite3_value* v) {
  const void* p = sqlite3_value_text16(v);
  if (p == nullptr) return {};
  return std::u16string_view(static_cast<const char16_t*>(p),
                             static_cast<size_t>(sqlite3_value_bytes16(v)) / 2);
}

void StopFunction(sqlite3_context* ctx) {
  sqlite3_result_error(ctx, herbal::kCallStoppedMessage, -1);
  sqlite3_result_error_code(ctx, SQLITE_INTERRUPT);
}

int RegisterGuarded(sqlite3* db, const FunctionDef& def) {
  const int flags =
      SQLITE_UTF16 | SQLITE_INNOCUOUS | (def.deterministic ? SQLITE_DETERMINISTIC : 0);
  return sqlite3_create_function_v2(db, def.name, def.args, flags, const_cast<FunctionDef*>(&def),
                                    GuardedScalar, nullptr, nullptr, nullptr);
}

int RegisterGuarded(sqlite3* db, const AggregateDef& def) {
  const int flags =
      SQLITE_UTF16 | SQLITE_INNOCUOUS | (def.deterministic ? SQLITE_DETERMINISTIC : 0);
  return sqlite3_create_function_v2(db, def.name, 1, flags, const_cast<AggregateDef*>(&def),
                                    nullptr, GuardedStep, GuardedFinal, nullptr);
}

}  // namespace herbal::driver::sql::internal
