#include "jet/ole_date.h"

#include <cmath>

namespace herbal::jet {

double OleDate(int64_t days, int64_t seconds) {
  const double fraction = static_cast<double>(seconds) / 86400.0;
  return days >= 0 ? static_cast<double>(days) + fraction : static_cast<double>(days) - fraction;
}

bool SplitOleDate(double date, int64_t* days, int64_t* seconds) {
  if (!std::isfinite(date) || std::fabs(date) > 3.0e6) return false;
  const double day = std::trunc(date);
  int64_t s = std::llround(std::fabs(date - day) * 86400.0);
  int64_t d = static_cast<int64_t>(day);
  if (s >= 86400) {
    s -= 86400;
    d += date < 0 ? -1 : 1;
  }
  *days = d;
  *seconds = s;
  return true;
}

}  // namespace herbal::jet
