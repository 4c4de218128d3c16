#include "driver/odbc/testing/sqllogictest/slt_results.h"

#include <glib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace herbal::sqllogictest {
namespace {

// The number at the start of the text, as SQLite converts text to a number
// (0 when there is none).
double LeadingNumber(const std::string& text) {
  const char* start = text.c_str();
  while (*start == ' ' || *start == '\t' || *start == '\n' || *start == '\r') ++start;
  char* end = nullptr;
  double d = std::strtod(start, &end);
  return end == start ? 0.0 : d;
}

}  // namespace

std::string FormatValue(char type, const Value& value) {
  if (!value) return "NULL";
  char buf[64];
  switch (type) {
    case 'I': {
      double d = std::trunc(LeadingNumber(*value));
      if (d >= 9.2233720368547758e18) return "9223372036854775807";
      if (d <= -9.2233720368547758e18) return "-9223372036854775808";
      // Whole numbers written exactly, also those beyond a double's precision.
      char* end = nullptr;
      long long exact = std::strtoll(value->c_str(), &end, 10);
      if (end != value->c_str() && *end == '\0') {
        std::snprintf(buf, sizeof buf, "%lld", exact);
      } else {
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(d));
      }
      return buf;
    }
    case 'R':
      std::snprintf(buf, sizeof buf, "%.3f", LeadingNumber(*value));
      return buf;
    default: {
      if (value->empty()) return "(empty)";
      std::string s = *value;
      for (char& c : s) {
        if (c < ' ' || c > '~') c = '@';
      }
      return s;
    }
  }
}

void SortValues(SortMode mode, size_t columns, std::vector<std::string>* values) {
  if (mode == SortMode::kValueSort) {
    std::sort(values->begin(), values->end());
    return;
  }
  if (mode != SortMode::kRowSort || columns == 0) return;
  std::vector<std::vector<std::string>> rows;
  for (size_t i = 0; i + columns <= values->size(); i += columns) {
    rows.emplace_back(values->begin() + static_cast<std::ptrdiff_t>(i),
                      values->begin() + static_cast<std::ptrdiff_t>(i + columns));
  }
  std::sort(rows.begin(), rows.end());
  values->clear();
  for (auto& row : rows) {
    for (auto& v : row) values->push_back(std::move(v));
  }
}

std::string HashValues(const std::vector<std::string>& values) {
  std::unique_ptr<GChecksum, decltype(&g_checksum_free)> md5(g_checksum_new(G_CHECKSUM_MD5),
                                                             g_checksum_free);
  for (const std::string& v : values) {
    g_checksum_update(md5.get(), reinterpret_cast<const guchar*>(v.data()),
                      static_cast<gssize>(v.size()));
    g_checksum_update(md5.get(), reinterpret_cast<const guchar*>("\n"), 1);
  }
  return g_checksum_get_string(md5.get());
}

bool Matches(const Record& record, const std::vector<std::string>& actual) {
  if (record.hashed) {
    return actual.size() == record.hashed_count && HashValues(actual) == record.hash;
  }
  return actual == record.values;
}

}  // namespace herbal::sqllogictest
