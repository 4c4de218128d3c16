// Access's Format(value[, pattern[, firstdayofweek[, firstweekofyear]]]):
// the named formats (General Date, Short Date, Fixed, Percent ...) and
// custom date, number and text patterns, with US English settings.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "common/ascii.h"
#include "driver/sql/functions/function_support.h"

namespace herbal::driver::sql::internal {
namespace {

constexpr const char* kDayNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                     "Thursday", "Friday", "Saturday"};
constexpr const char* kMonthNames[] = {"January",   "February", "March",    "April",
                                       "May",       "June",     "July",     "August",
                                       "September", "October",  "November", "December"};

bool StartsWithIgnoreCase(std::u16string_view s, size_t at, std::string_view word) {
  return s.size() >= at + word.size() && EqualsIgnoringAsciiCase(s.substr(at, word.size()), word);
}

std::u16string Padded(int64_t n, int width) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%0*lld", width, static_cast<long long>(n));
  return Utf16(buf);
}

// ---- dates ----

int WeekOfYear(int64_t days, int first_day) {
  // Weeks counted from the one holding January 1.
  CivilDate c = CivilFromDays(days);
  int64_t jan1 = DaysFromCivil(c.year, 1, 1);
  int64_t start = jan1 - ((WeekdayOf(jan1) - first_day + 7) % 7);
  return static_cast<int>((days - start) / 7) + 1;
}

struct DateToken {
  enum Kind { kLiteral, kPart, kAmPm } kind = kLiteral;
  char16_t letter = 0;  // d m y h n s w q c t, lower case
  int count = 0;
  std::u16string text;  // a literal, or the AM/PM form as written
};

std::vector<DateToken> DateTokens(std::u16string_view p) {
  std::vector<DateToken> tokens;
  auto literal = [&tokens](std::u16string_view text) {
    if (!tokens.empty() && tokens.back().kind == DateToken::kLiteral) {
      tokens.back().text += text;
    } else {
      tokens.push_back({DateToken::kLiteral, 0, 0, std::u16string(text)});
    }
  };
  for (size_t i = 0; i < p.size();) {
    char16_t c = p[i];
    if (c == u'"') {
      size_t end = p.find(u'"', i + 1);
      if (end == std::u16string_view::npos) end = p.size();
      literal(p.substr(i + 1, end - i - 1));
      i = end + 1;
      continue;
    }
    if (c == u'\\' && i + 1 < p.size()) {
      literal(p.substr(i + 1, 1));
      i += 2;
      continue;
    }
    bool ampm = false;
    for (std::string_view form : {"AM/PM", "A/P", "AMPM"}) {
      if (StartsWithIgnoreCase(p, i, form)) {
        tokens.push_back({DateToken::kAmPm, 0, 0, std::u16string(p.substr(i, form.size()))});
        i += form.size();
        ampm = true;
        break;
      }
    }
    if (ampm) continue;
    char16_t l = AsciiLower(c);
    if (std::u16string_view(u"dmyhnswqct").find(l) != std::u16string_view::npos) {
      size_t j = i;
      while (j < p.size() && AsciiLower(p[j]) == l) ++j;
      tokens.push_back({DateToken::kPart, l, static_cast<int>(j - i), {}});
      i = j;
      continue;
    }
    literal(p.substr(i, 1));
    ++i;
  }
  return tokens;
}

std::u16string FormatDatePattern(const AccessDateTime& d, std::u16string_view pattern,
                                 int first_day);

std::u16string ShortDate(const AccessDateTime& d) { return FormatDatePattern(d, u"m/d/yyyy", 1); }
std::u16string LongDate(const AccessDateTime& d) {
  return FormatDatePattern(d, u"dddd, mmmm d, yyyy", 1);
}
std::u16string LongTime(const AccessDateTime& d) {
  return FormatDatePattern(d, u"h:nn:ss AM/PM", 1);
}
std::u16string GeneralDate(const AccessDateTime& d) {
  if (d.days == 0) return LongTime(d);
  if (d.seconds == 0) return ShortDate(d);
  return ShortDate(d) + u" " + LongTime(d);
}

std::u16string FormatDatePattern(const AccessDateTime& d, std::u16string_view pattern,
                                 int first_day) {
  std::vector<DateToken> tokens = DateTokens(pattern);
  bool twelve_hour = false;
  for (const DateToken& t : tokens) twelve_hour = twelve_hour || t.kind == DateToken::kAmPm;
  const CivilDate c = CivilFromDays(d.days);
  const int hour = d.seconds / 3600, minute = d.seconds / 60 % 60, second = d.seconds % 60;
  const int shown_hour = twelve_hour ? (hour % 12 == 0 ? 12 : hour % 12) : hour;
  std::u16string out;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const DateToken& t = tokens[i];
    if (t.kind == DateToken::kLiteral) {
      out += t.text;
      continue;
    }
    if (t.kind == DateToken::kAmPm) {
      bool pm = hour >= 12;
      if (t.text.size() == 3) {  // A/P or a/p
        out += pm ? t.text[2] : t.text[0];
      } else {
        bool lower = t.text[0] == u'a' || t.text[0] == u'p';
        out += lower ? (pm ? u"pm" : u"am") : (pm ? u"PM" : u"AM");
      }
      continue;
    }
    int n = t.count;
    switch (t.letter) {
      case u'd':
        if (n == 1) out += Padded(c.day, 1);
        if (n == 2) out += Padded(c.day, 2);
        if (n == 3) out += Utf16(std::string_view(kDayNames[WeekdayOf(d.days) - 1]).substr(0, 3));
        if (n == 4) out += Utf16(kDayNames[WeekdayOf(d.days) - 1]);
        if (n == 5) out += ShortDate(d);
        if (n >= 6) out += LongDate(d);
        break;
      case u'm': {
        // m right after an hour, or right before seconds, is the minute.
        const DateToken* before = nullptr;
        const DateToken* after = nullptr;
        for (size_t j = i; j-- > 0;) {
          if (tokens[j].kind == DateToken::kPart) {
            before = &tokens[j];
            break;
          }
        }
        for (size_t j = i + 1; j < tokens.size(); ++j) {
          if (tokens[j].kind == DateToken::kPart) {
            after = &tokens[j];
            break;
          }
        }
        bool is_minute =
            n <= 2 && ((before && before->letter == u'h') || (after && after->letter == u's'));
        if (is_minute) {
          out += Padded(minute, n);
        } else if (n <= 2) {
          out += Padded(c.month, n);
        } else if (n == 3) {
          out += Utf16(std::string_view(kMonthNames[c.month - 1]).substr(0, 3));
        } else {
          out += Utf16(kMonthNames[c.month - 1]);
        }
        break;
      }
      case u'y':
        if (n == 1) out += Padded(d.days - DaysFromCivil(c.year, 1, 1) + 1, 1);
        if (n == 2 || n == 3) out += Padded(c.year % 100, 2);
        if (n == 3) out += Padded(d.days - DaysFromCivil(c.year, 1, 1) + 1, 1);
        if (n >= 4) out += Padded(c.year, 4);
        break;
      case u'h':
        out += Padded(shown_hour, std::min(n, 2));
        break;
      case u'n':
        out += Padded(minute, std::min(n, 2));
        break;
      case u's':
        out += Padded(second, std::min(n, 2));
        break;
      case u'w':
        out += n == 1 ? Padded((WeekdayOf(d.days) - first_day + 7) % 7 + 1, 1)
                      : Padded(WeekOfYear(d.days, first_day), 1);
        break;
      case u'q':
        out += Padded((c.month - 1) / 3 + 1, 1);
        break;
      case u'c':
        out += GeneralDate(d);
        break;
      case u't':
        if (n == 5) {
          out += LongTime(d);
        } else {
          out += std::u16string(static_cast<size_t>(n), u't');
        }
        break;
      default:
        break;
    }
  }
  return out;
}

// ---- numbers ----

// The decimal digits of |v| rounded half away from zero to `decimals`
// places, from its 15 significant digits (as VBA sees a Double).
void DecimalDigits(double v, int decimals, std::string* integer, std::string* fraction) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.14e", std::fabs(v));
  std::string mantissa;
  const char* p = buf;
  for (; *p && *p != 'e'; ++p) {
    if (*p != '.') mantissa += *p;
  }
  int exponent = std::atoi(p + 1);
  int int_len = exponent + 1;  // digits before the point
  std::string all;             // the digits with the point after int_len of them
  if (int_len <= 0) {
    all = std::string(static_cast<size_t>(-int_len), '0') + mantissa;
    int_len = 0;
  } else if (static_cast<size_t>(int_len) >= mantissa.size()) {
    all = mantissa + std::string(static_cast<size_t>(int_len) - mantissa.size(), '0');
  } else {
    all = mantissa;
  }
  std::string ip = all.substr(0, static_cast<size_t>(int_len));
  std::string fp = all.substr(static_cast<size_t>(int_len));
  if (fp.size() > static_cast<size_t>(decimals)) {
    bool up = fp[static_cast<size_t>(decimals)] >= '5';
    fp.resize(static_cast<size_t>(decimals));
    if (up) {
      std::string digits = ip + fp;
      int k = static_cast<int>(digits.size()) - 1;
      while (k >= 0 && digits[static_cast<size_t>(k)] == '9')
        digits[static_cast<size_t>(k--)] = '0';
      if (k >= 0) {
        ++digits[static_cast<size_t>(k)];
      } else {
        digits.insert(digits.begin(), '1');
      }
      ip = digits.substr(0, digits.size() - fp.size());
      fp = digits.substr(digits.size() - fp.size());
    }
  }
  fp.resize(static_cast<size_t>(decimals), '0');
  size_t nz = ip.find_first_not_of('0');
  *integer = nz == std::string::npos ? "" : ip.substr(nz);
  *fraction = fp;
}

struct NumberItem {
  enum Kind { kDigit, kPoint, kPercent, kExponent, kLiteral } kind = kLiteral;
  bool zero = false;       // kDigit: 0 rather than #
  bool plus = false;       // kExponent: E+ rather than E-
  char16_t letter = u'E';  // kExponent: e or E
  std::u16string text;     // kLiteral
};

struct NumberPattern {
  std::vector<NumberItem> items;
  bool thousands = false;
  int scale_commas = 0;
  int percents = 0;
};

NumberPattern ParseNumberPattern(std::u16string_view p) {
  NumberPattern np;
  bool seen_point = false, seen_exponent = false, seen_digit = false;
  for (size_t i = 0; i < p.size(); ++i) {
    char16_t c = p[i];
    NumberItem item;
    if (c == u'"') {
      size_t end = p.find(u'"', i + 1);
      if (end == std::u16string_view::npos) end = p.size();
      item.text = p.substr(i + 1, end - i - 1);
      i = end;
    } else if (c == u'\\' && i + 1 < p.size()) {
      item.text = p.substr(++i, 1);
    } else if (c == u'0' || c == u'#') {
      item.kind = NumberItem::kDigit;
      item.zero = c == u'0';
      seen_digit = true;
    } else if (c == u'.' && !seen_point && !seen_exponent) {
      item.kind = NumberItem::kPoint;
      seen_point = true;
    } else if (c == u',' && !seen_point && !seen_exponent) {
      // Between digit places: thousands; right before the point or the end
      // of the digits: the number is divided by 1000.
      size_t j = i + 1;
      while (j < p.size() && p[j] == u',') ++j;
      bool digit_follows = j < p.size() && (p[j] == u'0' || p[j] == u'#');
      if (seen_digit && digit_follows) {
        np.thousands = true;
      } else if (seen_digit) {
        np.scale_commas += static_cast<int>(j - i);
      }
      i = j - 1;
      continue;
    } else if (c == u'%') {
      item.kind = NumberItem::kPercent;
      ++np.percents;
    } else if ((c == u'E' || c == u'e') && i + 1 < p.size() &&
               (p[i + 1] == u'+' || p[i + 1] == u'-') && !seen_exponent) {
      item.kind = NumberItem::kExponent;
      item.letter = c;
      item.plus = p[i + 1] == u'+';
      seen_exponent = true;
      ++i;
    } else {
      item.text = std::u16string(1, c);
    }
    if (item.kind == NumberItem::kLiteral && !np.items.empty() &&
        np.items.back().kind == NumberItem::kLiteral) {
      np.items.back().text += item.text;
    } else {
      np.items.push_back(std::move(item));
    }
  }
  return np;
}

std::u16string FormatNumberSection(double v, std::u16string_view section, bool negative) {
  NumberPattern np = ParseNumberPattern(section);
  for (int i = 0; i < np.percents; ++i) v *= 100;
  for (int i = 0; i < np.scale_commas; ++i) v /= 1000;
  // The digit places: before the point, after it, in the exponent.
  int int_places = 0, int_zero_from = -1, frac_places = 0, frac_last_zero = -1, exp_zeros = 0;
  int region = 0;  // 0 integer, 1 fraction, 2 exponent
  bool has_exponent = false;
  for (const NumberItem& item : np.items) {
    if (item.kind == NumberItem::kPoint) region = 1;
    if (item.kind == NumberItem::kExponent) region = 2, has_exponent = true;
    if (item.kind != NumberItem::kDigit) continue;
    if (region == 0) {
      if (item.zero && int_zero_from < 0) int_zero_from = int_places;
      ++int_places;
    } else if (region == 1) {
      if (item.zero) frac_last_zero = frac_places;
      ++frac_places;
    } else if (item.zero) {
      ++exp_zeros;
    }
  }
  int exponent = 0;
  if (has_exponent && v != 0) {
    int lead = std::max(int_places, 1);
    exponent = static_cast<int>(std::floor(std::log10(v))) - (lead - 1);
    double m = v / std::pow(10.0, exponent);
    std::string ip, fp;
    DecimalDigits(m, frac_places, &ip, &fp);
    if (static_cast<int>(ip.size()) > lead) ++exponent;  // rounded up to 10^lead
    v /= std::pow(10.0, exponent);
  }
  std::string ip, fp;
  DecimalDigits(v, frac_places, &ip, &fp);
  const int min_int = int_zero_from < 0 ? 0 : int_places - int_zero_from;
  if (static_cast<int>(ip.size()) < min_int)
    ip.insert(0, static_cast<size_t>(min_int) - ip.size(), '0');
  size_t min_frac = static_cast<size_t>(frac_last_zero + 1);
  while (fp.size() > min_frac && fp.back() == '0') fp.pop_back();
  bool all_zero = ip.find_first_not_of('0') == std::string::npos &&
                  fp.find_first_not_of('0') == std::string::npos;
  if (np.thousands) {
    std::string grouped;
    for (size_t k = 0; k < ip.size(); ++k) {
      if (k > 0 && (ip.size() - k) % 3 == 0) grouped += ',';
      grouped += ip[k];
    }
    ip = grouped;
  }
  // Integer digits fill the places from the right; the leftmost place takes
  // what is left. Grouped digits go to the leftmost place whole.
  std::vector<std::u16string> int_out(static_cast<size_t>(int_places));
  {
    std::string rest = ip;
    for (int k = int_places - 1; k >= 0; --k) {
      if (k == 0 || np.thousands) {
        if (k == 0) int_out[0] = Utf16(rest);
        continue;
      }
      if (!rest.empty()) {
        int_out[static_cast<size_t>(k)] = Utf16(rest.substr(rest.size() - 1));
        rest.pop_back();
      }
    }
  }
  std::u16string exp_digits;
  if (has_exponent) {
    std::string e = std::to_string(std::abs(exponent));
    if (static_cast<int>(e.size()) < exp_zeros)
      e.insert(0, static_cast<size_t>(exp_zeros) - e.size(), '0');
    exp_digits = Utf16(e);
  }
  std::u16string out;
  if (negative && !all_zero) out += u'-';
  int int_k = 0, frac_k = 0;
  bool exp_written = false;
  region = 0;
  for (const NumberItem& item : np.items) {
    switch (item.kind) {
      case NumberItem::kLiteral:
        out += item.text;
        break;
      case NumberItem::kPercent:
        out += u'%';
        break;
      case NumberItem::kPoint:
        out += u'.';
        region = 1;
        break;
      case NumberItem::kExponent:
        out += item.letter;
        if (exponent < 0) {
          out += u'-';
        } else if (item.plus) {
          out += u'+';
        }
        region = 2;
        break;
      case NumberItem::kDigit:
        if (region == 0) {
          out += int_out[static_cast<size_t>(int_k++)];
        } else if (region == 1) {
          if (static_cast<size_t>(frac_k) < fp.size())
            out += static_cast<char16_t>(fp[static_cast<size_t>(frac_k)]);
          ++frac_k;
        } else if (!exp_written) {
          out += exp_digits;
          exp_written = true;
        }
        break;
    }
  }
  return out;
}

std::vector<std::u16string_view> Sections(std::u16string_view p) {
  std::vector<std::u16string_view> sections;
  size_t start = 0;
  bool quoted = false;
  for (size_t i = 0; i < p.size(); ++i) {
    if (p[i] == u'"') quoted = !quoted;
    if (!quoted && p[i] == u'\\') {
      ++i;
      continue;
    }
    if (!quoted && p[i] == u';') {
      sections.push_back(p.substr(start, i - start));
      start = i + 1;
    }
  }
  sections.push_back(p.substr(start));
  return sections;
}

std::u16string FormatNumber(double v, std::u16string_view pattern) {
  std::vector<std::u16string_view> s = Sections(pattern);
  if (v < 0 && s.size() >= 2 && !s[1].empty()) return FormatNumberSection(-v, s[1], false);
  if (v == 0 && s.size() >= 3 && !s[2].empty()) return FormatNumberSection(0, s[2], false);
  return FormatNumberSection(std::fabs(v), s[0], v < 0);
}

// ---- text ----

std::u16string FormatText(std::u16string_view text, std::u16string_view pattern) {
  bool upper = false, lower = false, left_to_right = false;
  std::vector<std::u16string> items;  // placeholders are "@" and "&", the rest literal
  for (size_t i = 0; i < pattern.size(); ++i) {
    char16_t c = pattern[i];
    if (c == u'<')
      lower = true, upper = false;
    else if (c == u'>')
      upper = true, lower = false;
    else if (c == u'!')
      left_to_right = true;
    else if (c == u'@' || c == u'&')
      items.push_back(std::u16string(1, c));
    else if (c == u'\\' && i + 1 < pattern.size())
      items.push_back(u"\\" + std::u16string(1, pattern[++i]));
    else if (c == u'"') {
      size_t end = pattern.find(u'"', i + 1);
      if (end == std::u16string_view::npos) end = pattern.size();
      items.push_back(u"\\" + std::u16string(pattern.substr(i + 1, end - i - 1)));
      i = end;
    } else {
      items.push_back(u"\\" + std::u16string(1, c));
    }
  }
  std::u16string t(text);
  for (char16_t& c : t) {
    if (upper && c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    if (lower && c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  }
  size_t places = 0;
  for (const auto& item : items) places += item[0] != u'\\';
  if (places == 0) return t;
  std::vector<std::u16string> filled(items.size());
  if (left_to_right) {
    size_t k = 0;
    for (size_t i = 0; i < items.size(); ++i) {
      if (items[i][0] == u'\\') continue;
      filled[i] = k < t.size() ? std::u16string(1, t[k++]) : (items[i] == u"@" ? u" " : u"");
    }
    std::u16string out;
    for (size_t i = 0; i < items.size(); ++i)
      out += items[i][0] == u'\\' ? items[i].substr(1) : filled[i];
    return out + t.substr(std::min(k, t.size()));
  }
  size_t remaining = t.size();
  size_t leftmost = items.size();
  for (size_t i = items.size(); i-- > 0;) {
    if (items[i][0] == u'\\') continue;
    leftmost = i;
    if (remaining > 0) {
      filled[i] = std::u16string(1, t[--remaining]);
    } else {
      filled[i] = items[i] == u"@" ? u" " : u"";
    }
  }
  std::u16string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i == leftmost) out += t.substr(0, remaining);
    out += items[i][0] == u'\\' ? items[i].substr(1) : filled[i];
  }
  return out;
}

// ---- the function ----

enum class PatternKind { kNumber, kDate, kText };

PatternKind KindOf(std::u16string_view p) {
  bool date = false;
  for (size_t i = 0; i < p.size(); ++i) {
    char16_t c = p[i];
    if (c == u'"') {
      size_t end = p.find(u'"', i + 1);
      i = end == std::u16string_view::npos ? p.size() : end;
      continue;
    }
    if (c == u'\\') {
      ++i;
      continue;
    }
    if (c == u'0' || c == u'#' || c == u'%') return PatternKind::kNumber;
    if (StartsWithIgnoreCase(p, i, "AM/PM") || StartsWithIgnoreCase(p, i, "A/P")) date = true;
    if (c == u'@' || c == u'&' || c == u'<' || c == u'>' || c == u'!') return PatternKind::kText;
    if (std::u16string_view(u"dmyhnswqctDMYHNSWQCT").find(c) != std::u16string_view::npos) {
      date = true;
    }
  }
  return date ? PatternKind::kDate : PatternKind::kText;
}

struct NamedFormat {
  std::string_view name;
  std::u16string_view pattern;  // empty: written by code
  PatternKind kind;
};

constexpr NamedFormat kNamedFormats[] = {
    {"General Date", u"", PatternKind::kDate},
    {"Long Date", u"dddd, mmmm d, yyyy", PatternKind::kDate},
    {"Medium Date", u"dd-mmm-yy", PatternKind::kDate},
    {"Short Date", u"m/d/yyyy", PatternKind::kDate},
    {"Long Time", u"h:nn:ss AM/PM", PatternKind::kDate},
    {"Medium Time", u"hh:nn AM/PM", PatternKind::kDate},
    {"Short Time", u"hh:nn", PatternKind::kDate},
    {"General Number", u"", PatternKind::kNumber},
    {"Currency", u"$#,##0.00;($#,##0.00)", PatternKind::kNumber},
    {"Fixed", u"0.00", PatternKind::kNumber},
    {"Standard", u"#,##0.00", PatternKind::kNumber},
    {"Percent", u"0.00%", PatternKind::kNumber},
    {"Scientific", u"0.00E+00", PatternKind::kNumber},
    {"Yes/No", u"", PatternKind::kNumber},
    {"True/False", u"", PatternKind::kNumber},
    {"On/Off", u"", PatternKind::kNumber},
};

void Format(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  sqlite3_value* value = argv[0];
  if (IsNull(value)) return;
  std::u16string pattern = argc > 1 && !IsNull(argv[1]) ? TextArg(argv[1]) : std::u16string();
  int first_day = 1;
  if (argc > 2 && !IsNull(argv[2])) {
    int64_t n;
    if (!WholeArg(ctx, "Format", argv[2], 0, 7, &n)) return;
    first_day = n == 0 ? 1 : static_cast<int>(n);
  }
  // What the value is: a number, a date (the engine's date text, or text
  // CDate reads), or text.
  std::optional<Number> number;
  std::optional<AccessDateTime> date;
  std::u16string text = TextArg(value);
  if (sqlite3_value_type(value) == SQLITE_INTEGER || sqlite3_value_type(value) == SQLITE_FLOAT) {
    number = Number{sqlite3_value_type(value) == SQLITE_INTEGER, sqlite3_value_int64(value),
                    sqlite3_value_double(value)};
  } else if (sqlite3_value_type(value) == SQLITE_TEXT) {
    number = ParseNumber(text);
    if (!number) date = ParseDateText(text);
  }
  auto as_date = [&]() -> std::optional<AccessDateTime> {
    if (date) return date;
    if (number) return DateFromSerial(number->AsDouble());
    return std::nullopt;
  };
  auto as_number = [&]() -> std::optional<double> {
    if (number) return number->AsDouble();
    if (date) return SerialFromDate(*date);
    return std::nullopt;
  };

  if (pattern.empty()) {
    if (date) return ResultText(ctx, GeneralDate(*date));
    if (number) return ResultText(ctx, NumberText(*number));
    return ResultText(ctx, text);
  }
  for (const NamedFormat& f : kNamedFormats) {
    if (!EqualsIgnoringAsciiCase(pattern, f.name)) continue;
    if (f.kind == PatternKind::kDate) {
      auto d = as_date();
      if (!d) return ResultText(ctx, text);
      return ResultText(
          ctx, f.pattern.empty() ? GeneralDate(*d) : FormatDatePattern(*d, f.pattern, first_day));
    }
    auto n = as_number();
    if (!n) return ResultText(ctx, text);
    if (f.name == "General Number") {
      return ResultText(ctx, number ? NumberText(*number) : NumberText(Number{false, 0, *n}));
    }
    if (f.pattern.empty()) {
      static constexpr std::u16string_view kWords[][2] = {
          {u"No", u"Yes"}, {u"False", u"True"}, {u"Off", u"On"}};
      size_t which = f.name == "Yes/No" ? 0 : f.name == "True/False" ? 1 : 2;
      return ResultText(ctx, kWords[which][*n != 0 ? 1 : 0]);
    }
    return ResultText(ctx, FormatNumber(*n, f.pattern));
  }
  switch (KindOf(pattern)) {
    case PatternKind::kNumber: {
      auto n = as_number();
      return ResultText(ctx, n ? FormatNumber(*n, pattern) : text);
    }
    case PatternKind::kDate: {
      auto d = as_date();
      return ResultText(ctx, d ? FormatDatePattern(*d, pattern, first_day) : text);
    }
    case PatternKind::kText:
      return ResultText(ctx, FormatText(text, pattern));
  }
}

constexpr FunctionDef kFunctions[] = {
    {"format", 1, true, Format},
    {"format", 2, true, Format},
    {"format", 3, true, Format},
    {"format", 4, true, Format},
};

}  // namespace

std::span<const FunctionDef> FormatFunctions() { return kFunctions; }

}  // namespace herbal::driver::sql::internal
