#include "driver/sql/functions/access_functions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "common/ascii.h"
#include "driver/sql/functions/function_support.h"

namespace herbal::driver::sql {
namespace internal {
namespace {

constexpr int64_t kInt64Min = std::numeric_limits<int64_t>::min();
constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();

// How Access takes a value as a condition: Null is false, numbers are true
// unless 0, and text must read as a number or True/False.
bool Truth(sqlite3_context* ctx, std::string_view fn, sqlite3_value* v, bool* out) {
  if (IsNull(v)) {
    *out = false;
    return true;
  }
  if (sqlite3_value_type(v) == SQLITE_TEXT) {
    std::u16string text = TextArg(v);
    if (text.size() == 4 || text.size() == 5) {
      const std::string word = AsciiUppercased(Utf8(text));
      if (word == "TRUE" || word == "FALSE") {
        *out = word == "TRUE";
        return true;
      }
    }
  }
  Number n;
  if (!NumberArg(ctx, fn, v, &n)) return false;
  *out = n.integer ? n.i != 0 : n.d != 0;
  return true;
}

void InvalidUseOfNull(sqlite3_context* ctx, std::string_view fn) {
  Fail(ctx, fn, "invalid use of Null");
}

// ---- choices ----

void Choose(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (argc < 2) {
    Fail(ctx, "Choose", "invalid procedure call: an index and at least one choice are needed");
    return;
  }
  if (IsNull(argv[0])) return InvalidUseOfNull(ctx, "Choose");
  int64_t index;
  if (!WholeArg(ctx, "Choose", argv[0], kInt64Min, kInt64Max, &index)) return;
  if (index < 1 || index >= argc) {
    sqlite3_result_null(ctx);
  } else {
    sqlite3_result_value(ctx, argv[index]);
  }
}

void IsNullFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
  sqlite3_result_int(ctx, IsNull(argv[0]) ? -1 : 0);
}

void IsNumeric(sqlite3_context* ctx, int, sqlite3_value** argv) {
  bool yes = false;
  switch (sqlite3_value_type(argv[0])) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
      yes = true;
      break;
    case SQLITE_TEXT:
      yes = ParseNumber(TextArg(argv[0])).has_value();
      break;
    default:
      break;
  }
  sqlite3_result_int(ctx, yes ? -1 : 0);
}

void IsDate(sqlite3_context* ctx, int, sqlite3_value** argv) {
  bool yes =
      sqlite3_value_type(argv[0]) == SQLITE_TEXT && ParseDateText(TextArg(argv[0])).has_value();
  sqlite3_result_int(ctx, yes ? -1 : 0);
}

// ---- conversions ----

void CStr(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return InvalidUseOfNull(ctx, "CStr");
  ResultText(ctx, TextArg(argv[0]));
}

template <int64_t kMin, int64_t kMax>
void WholeConversion(sqlite3_context* ctx, std::string_view fn, sqlite3_value* v) {
  if (IsNull(v)) return InvalidUseOfNull(ctx, fn);
  int64_t n;
  if (WholeArg(ctx, fn, v, kMin, kMax, &n)) sqlite3_result_int64(ctx, n);
}

void CInt(sqlite3_context* ctx, int, sqlite3_value** argv) {
  WholeConversion<-32768, 32767>(ctx, "CInt", argv[0]);
}
void CLng(sqlite3_context* ctx, int, sqlite3_value** argv) {
  WholeConversion<-2147483648LL, 2147483647LL>(ctx, "CLng", argv[0]);
}
void CByte(sqlite3_context* ctx, int, sqlite3_value** argv) {
  WholeConversion<0, 255>(ctx, "CByte", argv[0]);
}
void BigInt(sqlite3_context* ctx, int, sqlite3_value** argv) {
  WholeConversion<kInt64Min, kInt64Max>(ctx, "CONVERT", argv[0]);
}

void CBool(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return InvalidUseOfNull(ctx, "CBool");
  bool t;
  if (Truth(ctx, "CBool", argv[0], &t)) sqlite3_result_int(ctx, t ? -1 : 0);
}

void CDbl(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return InvalidUseOfNull(ctx, "CDbl");
  Number n;
  if (NumberArg(ctx, "CDbl", argv[0], &n)) sqlite3_result_double(ctx, n.AsDouble());
}

void CSng(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return InvalidUseOfNull(ctx, "CSng");
  Number n;
  if (!NumberArg(ctx, "CSng", argv[0], &n)) return;
  double d = n.AsDouble();
  if (std::fabs(d) > std::numeric_limits<float>::max()) {
    Fail(ctx, "CSng", "overflow: the number is too large for a Single");
    return;
  }
  sqlite3_result_double(ctx, static_cast<double>(static_cast<float>(d)));
}

void CDate(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return InvalidUseOfNull(ctx, "CDate");
  AccessDateTime d;
  if (DateArg(ctx, "CDate", argv[0], &d)) ResultDate(ctx, "CDate", d);
}

void DateValue(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return InvalidUseOfNull(ctx, "DateValue");
  AccessDateTime d;
  if (!DateArg(ctx, "DateValue", argv[0], &d)) return;
  d.seconds = 0;
  ResultDate(ctx, "DateValue", d);
}

void TimeValue(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return InvalidUseOfNull(ctx, "TimeValue");
  AccessDateTime d;
  if (!DateArg(ctx, "TimeValue", argv[0], &d)) return;
  d.days = 0;
  ResultDate(ctx, "TimeValue", d);
}

// Val reads the number at the start of the text, skipping blanks anywhere,
// and stops at the first character that cannot continue it.
void Val(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return InvalidUseOfNull(ctx, "Val");
  if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) {
    Number n;
    if (NumberArg(ctx, "Val", argv[0], &n)) sqlite3_result_double(ctx, n.AsDouble());
    return;
  }
  std::u16string compact;
  for (char16_t c : TextArg(argv[0])) {
    if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r') compact += c;
  }
  if (compact.size() > 2 && compact[0] == u'&' &&
      (compact[1] == u'H' || compact[1] == u'h' || compact[1] == u'O' || compact[1] == u'o')) {
    auto is_digit = [](char16_t c) {
      return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    };
    size_t end = 2;
    while (end < compact.size() && is_digit(compact[end])) ++end;
    auto n = ParseNumber(std::u16string_view(compact).substr(0, end));
    sqlite3_result_double(ctx, n ? n->AsDouble() : 0.0);
    return;
  }
  // The longest prefix that reads as a number.
  size_t i = 0;
  std::string ascii;
  if (i < compact.size() && (compact[i] == u'+' || compact[i] == u'-')) {
    ascii += static_cast<char>(compact[i++]);
  }
  bool digits = false;
  while (i < compact.size() && compact[i] >= u'0' && compact[i] <= u'9') {
    ascii += static_cast<char>(compact[i++]);
    digits = true;
  }
  if (i < compact.size() && compact[i] == u'.') {
    ascii += '.';
    ++i;
    while (i < compact.size() && compact[i] >= u'0' && compact[i] <= u'9') {
      ascii += static_cast<char>(compact[i++]);
      digits = true;
    }
  }
  if (digits && i < compact.size() &&
      (compact[i] == u'e' || compact[i] == u'E' || compact[i] == u'd' || compact[i] == u'D')) {
    size_t j = i + 1;
    std::string exponent = "e";
    if (j < compact.size() && (compact[j] == u'+' || compact[j] == u'-')) {
      exponent += static_cast<char>(compact[j++]);
    }
    bool exponent_digits = false;
    while (j < compact.size() && compact[j] >= u'0' && compact[j] <= u'9') {
      exponent += static_cast<char>(compact[j++]);
      exponent_digits = true;
    }
    if (exponent_digits) ascii += exponent;
  }
  double d = digits ? std::strtod(ascii.c_str(), nullptr) : 0.0;
  if (!std::isfinite(d)) {
    Fail(ctx, "Val", "overflow: the number is too large for a Double");
    return;
  }
  sqlite3_result_double(ctx, d);
}

// ---- numbers ----

// Int and Fix: whole numbers stay as they are; others go down (Int) or
// towards zero (Fix) and stay Doubles.
template <bool kFloor>
void WholePart(sqlite3_context* ctx, sqlite3_value** argv) {
  if (IsNull(argv[0])) return;
  Number n;
  if (!NumberArg(ctx, kFloor ? "Int" : "Fix", argv[0], &n)) return;
  if (!n.integer) n.d = kFloor ? std::floor(n.d) : std::trunc(n.d);
  ResultNumber(ctx, n);
}
void Int(sqlite3_context* ctx, int, sqlite3_value** argv) { WholePart<true>(ctx, argv); }
void Fix(sqlite3_context* ctx, int, sqlite3_value** argv) { WholePart<false>(ctx, argv); }

void Sgn(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return;
  Number n;
  if (!NumberArg(ctx, "Sgn", argv[0], &n)) return;
  double d = n.AsDouble();
  sqlite3_result_int(ctx, d > 0 ? 1 : d < 0 ? -1 : 0);
}

// Rounds `d` to `places` decimals; `even` rounds halves to even (VBA's
// Round), otherwise away from zero. Negative places round to tens, hundreds.
double RoundTo(double d, int64_t places, bool even) {
  auto round = [even](double x) { return even ? std::nearbyint(x) : std::round(x); };
  if (places >= 0) {
    double scale = std::pow(10.0, static_cast<double>(places));
    double scaled = d * scale;
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 4.5e15) return d;  // no digits to drop
    return round(scaled) / scale;
  }
  double scale = std::pow(10.0, static_cast<double>(-places));
  return round(d / scale) * scale;
}

void Round(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (IsNull(argv[0])) return;
  int64_t places = 0;
  if (argc > 1) {
    if (IsNull(argv[1])) return InvalidUseOfNull(ctx, "Round");
    if (!WholeArg(ctx, "Round", argv[1], kInt64Min, kInt64Max, &places)) return;
    if (places < 0 || places > 22) {
      Fail(ctx, "Round", "invalid procedure call: the number of decimals must be 0 to 22");
      return;
    }
  }
  Number n;
  if (!NumberArg(ctx, "Round", argv[0], &n)) return;
  if (!n.integer) n.d = RoundTo(n.d, places, true);
  ResultNumber(ctx, n);
}

// {fn ROUND(x, n)} and {fn TRUNCATE(x, n)}: n may be negative.
template <bool kRound>
void OdbcRounding(sqlite3_context* ctx, sqlite3_value** argv) {
  const char* fn = kRound ? "ROUND" : "TRUNCATE";
  if (IsNull(argv[0]) || IsNull(argv[1])) return;
  int64_t places;
  if (!WholeArg(ctx, fn, argv[1], -308, 308, &places)) return;
  Number n;
  if (!NumberArg(ctx, fn, argv[0], &n)) return;
  if (n.integer && places >= 0) return ResultNumber(ctx, n);
  double d = n.AsDouble();
  if (kRound) {
    d = RoundTo(d, places, false);
  } else {
    double scale = std::pow(10.0, static_cast<double>(places));
    double scaled = d * scale;
    if (std::isfinite(scaled) && std::fabs(scaled) < 4.5e15) d = std::trunc(scaled) / scale;
  }
  if (n.integer && std::fabs(d) < 9.2e18) {
    sqlite3_result_int64(ctx, static_cast<int64_t>(d));
  } else {
    sqlite3_result_double(ctx, d);
  }
}
void OdbcRound(sqlite3_context* ctx, int, sqlite3_value** argv) { OdbcRounding<true>(ctx, argv); }
void OdbcTruncate(sqlite3_context* ctx, int, sqlite3_value** argv) {
  OdbcRounding<false>(ctx, argv);
}

// a Mod b and a \ b: both operands rounded to whole numbers first.
template <bool kMod>
void WholeDivision(sqlite3_context* ctx, sqlite3_value** argv) {
  const char* fn = kMod ? "Mod" : "\\";
  if (IsNull(argv[0]) || IsNull(argv[1])) return;
  int64_t a, b;
  if (!WholeArg(ctx, fn, argv[0], kInt64Min, kInt64Max, &a) ||
      !WholeArg(ctx, fn, argv[1], kInt64Min, kInt64Max, &b)) {
    return;
  }
  if (b == 0) {
    Fail(ctx, fn, "division by zero");
    return;
  }
  if (b == -1) {  // the one quotient that can overflow
    if (kMod) return sqlite3_result_int64(ctx, 0);
    if (a == kInt64Min) return Fail(ctx, fn, "overflow");
    return sqlite3_result_int64(ctx, -a);
  }
  sqlite3_result_int64(ctx, kMod ? a % b : a / b);
}
void Mod(sqlite3_context* ctx, int, sqlite3_value** argv) { WholeDivision<true>(ctx, argv); }
void IntDiv(sqlite3_context* ctx, int, sqlite3_value** argv) { WholeDivision<false>(ctx, argv); }

void Power(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0]) || IsNull(argv[1])) return;
  Number a, b;
  if (!NumberArg(ctx, "^", argv[0], &a) || !NumberArg(ctx, "^", argv[1], &b)) return;
  double r = std::pow(a.AsDouble(), b.AsDouble());
  if (std::isnan(r)) {
    Fail(ctx, "^", "invalid procedure call: a negative number to a fractional power");
  } else if (std::isinf(r)) {
    Fail(ctx, "^", a.AsDouble() == 0 ? "division by zero" : "overflow");
  } else {
    sqlite3_result_double(ctx, r);
  }
}

// ---- Access's operators where SQLite's mean something else ----

// a / b: always floating-point; a zero divisor is an error, as in Access.
void Divide(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0]) || IsNull(argv[1])) return;
  Number a, b;
  if (!NumberArg(ctx, "/", argv[0], &a) || !NumberArg(ctx, "/", argv[1], &b)) return;
  if (b.AsDouble() == 0) return Fail(ctx, "/", "division by zero");
  const double r = a.AsDouble() / b.AsDouble();
  if (std::isinf(r)) return Fail(ctx, "/", "overflow");
  sqlite3_result_double(ctx, r);
}

// a + b: two texts join; a date and a number make a later date; anything
// else adds as numbers, text read as VBA reads a number.
void Add(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0]) || IsNull(argv[1])) return;
  const bool text0 = sqlite3_value_type(argv[0]) == SQLITE_TEXT;
  const bool text1 = sqlite3_value_type(argv[1]) == SQLITE_TEXT;
  if (text0 && text1) {
    std::u16string joined = TextArg(argv[0]) + TextArg(argv[1]);
    if (FitsLength(ctx, static_cast<int64_t>(joined.size()))) ResultText(ctx, joined);
    return;
  }
  Number a, b;
  for (int i = 0; i < 2; ++i) {
    // A date (the engine's text) plus days.
    if ((i == 0 ? text0 : text1) && !ParseNumber(TextArg(argv[i])).has_value()) {
      auto date = ParseDateText(TextArg(argv[i]));
      Number days;
      if (date && NumberArg(ctx, "+", argv[1 - i], &days)) {
        auto later = DateFromSerial(SerialFromDate(*date) + days.AsDouble());
        if (!later) return Fail(ctx, "+", "overflow: the date is outside the years Access keeps");
        return ResultDate(ctx, "+", *later);
      }
      if (date) return;
    }
  }
  if (!NumberArg(ctx, "+", argv[0], &a) || !NumberArg(ctx, "+", argv[1], &b)) return;
  if (a.integer && b.integer) {
    int64_t r;
    if (!__builtin_add_overflow(a.i, b.i, &r)) return sqlite3_result_int64(ctx, r);
  }
  sqlite3_result_double(ctx, a.AsDouble() + b.AsDouble());
}

// The bitwise operators take Long operands (rounded half to even). With a
// Null operand the result is Null unless the other operand decides it, as
// Access's truth tables give: Null And False is False, Null Or True True.
enum class Bitwise { kAnd, kOr, kXor, kEqv, kImp };

constexpr const char* BitwiseName(Bitwise op) {
  switch (op) {
    case Bitwise::kAnd:
      return "And";
    case Bitwise::kOr:
      return "Or";
    case Bitwise::kXor:
      return "Xor";
    case Bitwise::kEqv:
      return "Eqv";
    case Bitwise::kImp:
      return "Imp";
  }
  return "";
}

template <Bitwise kOp>
void BitwiseFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const char* fn = BitwiseName(kOp);
  const bool null0 = IsNull(argv[0]), null1 = IsNull(argv[1]);
  int64_t a = 0, b = 0;
  if (!null0 && !WholeArg(ctx, fn, argv[0], INT32_MIN, INT32_MAX, &a)) return;
  if (!null1 && !WholeArg(ctx, fn, argv[1], INT32_MIN, INT32_MAX, &b)) return;
  if (null0 || null1) {
    const int64_t known = null0 ? b : a;
    if (null0 && null1) return;
    if (kOp == Bitwise::kAnd && known == 0) return sqlite3_result_int64(ctx, 0);
    if (kOp == Bitwise::kOr && known == -1) return sqlite3_result_int64(ctx, -1);
    // x Imp y is (Not x) Or y: True when x is False or y is True.
    if (kOp == Bitwise::kImp && ((null1 && a == 0) || (null0 && b == -1))) {
      return sqlite3_result_int64(ctx, -1);
    }
    return;
  }
  const auto x = static_cast<int32_t>(a), y = static_cast<int32_t>(b);
  int32_t r = 0;
  switch (kOp) {
    case Bitwise::kAnd:
      r = x & y;
      break;
    case Bitwise::kOr:
      r = x | y;
      break;
    case Bitwise::kXor:
      r = x ^ y;
      break;
    case Bitwise::kEqv:
      r = ~(x ^ y);
      break;
    case Bitwise::kImp:
      r = ~x | y;
      break;
  }
  sqlite3_result_int64(ctx, r);
}

void Not(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return;
  int64_t a;
  if (WholeArg(ctx, "Not", argv[0], INT32_MIN, INT32_MAX, &a)) {
    sqlite3_result_int64(ctx, ~static_cast<int32_t>(a));
  }
}

// access_truth(value, fn): IIf's and Switch's reading of a condition, 1 or 0.
void TruthFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const std::string fn = Utf8(TextArg(argv[1]));
  bool t;
  if (Truth(ctx, fn, argv[0], &t)) sqlite3_result_int(ctx, t ? 1 : 0);
}

// A parameter compared with a number or a date: text converted as Access
// converts it there ('10' is 10, '1/1/1980' a date); Null stays Null.
void AsNumber(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) return sqlite3_result_value(ctx, argv[0]);
  Number n;
  if (NumberArg(ctx, "parameter", argv[0], &n)) ResultNumber(ctx, n);
}
void AsDate(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return;
  AccessDateTime d;
  if (DateArg(ctx, "parameter", argv[0], &d)) ResultDate(ctx, "parameter", d);
}

// CCur(x): a Currency, four decimals, rounded half to even.
void CCur(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return InvalidUseOfNull(ctx, "CCur");
  Number n;
  if (!NumberArg(ctx, "CCur", argv[0], &n)) return;
  // A half in decimal may be a hair off it in binary (-0.00015 * 10000 is
  // -1.4999999999999998): a distance from the half below what the double
  // can tell counts as the half.
  const double exact = n.AsDouble() * 10000.0;
  const double below = std::floor(exact);
  const bool half = std::fabs(exact - below - 0.5) <= 1e-9 * std::max(1.0, std::fabs(exact));
  const double scaled =
      half ? (std::fmod(below, 2.0) == 0 ? below : below + 1) : std::nearbyint(exact);
  if (!(std::fabs(scaled) <= 9.223372036854775807e18)) return Fail(ctx, "CCur", "overflow");
  sqlite3_result_double(ctx, scaled / 10000.0);
}

void Cot(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0])) return;
  Number n;
  if (!NumberArg(ctx, "COT", argv[0], &n)) return;
  double t = std::tan(n.AsDouble());
  if (t == 0) return Fail(ctx, "COT", "division by zero");
  sqlite3_result_double(ctx, 1.0 / t);
}

// ODBC's ATAN2(x, y) is the angle of the point (x, y).
void Atan2(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsNull(argv[0]) || IsNull(argv[1])) return;
  Number x, y;
  if (!NumberArg(ctx, "ATAN2", argv[0], &x) || !NumberArg(ctx, "ATAN2", argv[1], &y)) return;
  sqlite3_result_double(ctx, std::atan2(y.AsDouble(), x.AsDouble()));
}

// RAND([seed]): the same seed gives the same number.
void Rand(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  uint64_t bits;
  if (argc > 0 && !IsNull(argv[0])) {
    int64_t seed;
    if (!WholeArg(ctx, "RAND", argv[0], kInt64Min, kInt64Max, &seed)) return;
    // SplitMix64 of the seed.
    uint64_t z = static_cast<uint64_t>(seed) + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    bits = z ^ (z >> 31);
  } else {
    sqlite3_randomness(sizeof bits, &bits);
  }
  sqlite3_result_double(ctx, static_cast<double>(bits >> 11) * 0x1.0p-53);
}

void User(sqlite3_context* ctx, int, sqlite3_value**) {
  sqlite3_result_text(ctx, "admin", -1, SQLITE_STATIC);  // Access's user without security
}

void Database(sqlite3_context* ctx, int, sqlite3_value**) {
  const auto* name = static_cast<const std::string*>(sqlite3_user_data(ctx));
  sqlite3_result_text(ctx, name->c_str(), static_cast<int>(name->size()), SQLITE_TRANSIENT);
}

constexpr FunctionDef kFunctions[] = {
    {"choose", -1, true, Choose},
    {"isnull", 1, true, IsNullFn},
    {"isnumeric", 1, true, IsNumeric},
    {"isdate", 1, true, IsDate},
    {"cstr", 1, true, CStr},
    {"cint", 1, true, CInt},
    {"clng", 1, true, CLng},
    {"cbyte", 1, true, CByte},
    {"cbool", 1, true, CBool},
    {"csng", 1, true, CSng},
    {"cdbl", 1, true, CDbl},
    {"cdate", 1, true, CDate},
    {"datevalue", 1, true, DateValue},
    {"timevalue", 1, true, TimeValue},
    {"odbc_bigint", 1, true, BigInt},
    {"val", 1, true, Val},
    {"int", 1, true, Int},
    {"fix", 1, true, Fix},
    {"sgn", 1, true, Sgn},
    {"round", 1, true, Round},
    {"round", 2, true, Round},
    {"odbc_round", 2, true, OdbcRound},
    {"odbc_truncate", 2, true, OdbcTruncate},
    {"access_mod", 2, true, Mod},
    {"access_intdiv", 2, true, IntDiv},
    {"access_power", 2, true, Power},
    {"access_divide", 2, true, Divide},
    {"access_add", 2, true, Add},
    {"access_not", 1, true, Not},
    {"access_and", 2, true, BitwiseFunction<Bitwise::kAnd>},
    {"access_or", 2, true, BitwiseFunction<Bitwise::kOr>},
    {"access_xor", 2, true, BitwiseFunction<Bitwise::kXor>},
    {"access_eqv", 2, true, BitwiseFunction<Bitwise::kEqv>},
    {"access_imp", 2, true, BitwiseFunction<Bitwise::kImp>},
    {"access_truth", 2, true, TruthFunction},
    {"access_number", 1, true, AsNumber},
    {"access_date", 1, true, AsDate},
    {"ccur", 1, true, CCur},
    {"odbc_cot", 1, true, Cot},
    {"odbc_atan2", 2, true, Atan2},
    {"odbc_rand", 0, false, Rand},
    {"odbc_rand", 1, true, Rand},
    {"odbc_user", 0, true, User},
};

}  // namespace

std::span<const FunctionDef> LogicAndNumberFunctions() { return kFunctions; }

}  // namespace internal

herbal::Status RegisterAccessFunctions(sqlite3* db, std::string_view database_name) {
  using internal::FunctionDef;
  for (auto group : {internal::LogicAndNumberFunctions(), internal::TextFunctions(),
                     internal::DateFunctions(), internal::FormatFunctions()}) {
    for (const FunctionDef& f : group) {
      if (internal::RegisterGuarded(db, f) != SQLITE_OK) {
        return Status::IOError(std::string("cannot register the SQL function ") + f.name + ": " +
                               sqlite3_errmsg(db));
      }
    }
  }
  for (const internal::AggregateDef& f : internal::AggregateFunctions()) {
    if (internal::RegisterGuarded(db, f) != SQLITE_OK) {
      return Status::IOError(std::string("cannot register the SQL function ") + f.name + ": " +
                             sqlite3_errmsg(db));
    }
  }
  // SQLite owns the name from here on, and frees it even when it fails.
  auto name = std::make_unique<std::string>(database_name);
  if (sqlite3_create_function_v2(db, "odbc_database", 0,
                                 SQLITE_UTF16 | SQLITE_INNOCUOUS | SQLITE_DETERMINISTIC,
                                 name.release(), internal::Database, nullptr, nullptr, [](void* p) {
                                   std::unique_ptr<std::string>(static_cast<std::string*>(p));
                                 }) != SQLITE_OK) {
    return Status::IOError(std::string("cannot register the SQL function odbc_database: ") +
                           sqlite3_errmsg(db));
  }
  return Status::OK();
}

}  // namespace herbal::driver::sql
