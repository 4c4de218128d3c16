// OLE Automation dates, as Jet stores Date/Time values (and the creation date
// on page 0): an f64 counting days since 1899-12-30, whose fraction is the
// time of day. Before the epoch the integer part still names the day and the
// fraction still counts forward from its midnight: -1.25 is 1899-12-29 06:00,
// not 1899-12-29 18:00.
#ifndef HERBAL_JET_OLE_DATE_H_
#define HERBAL_JET_OLE_DATE_H_

#include <cstdint>

namespace herbal::jet {

// The day 1899-12-30 (OLE date 0) as days since 1970-01-01.
inline constexpr int64_t kOleEpochUnixDays = -25569;

// The stored value of a day (days since 1899-12-30) and a time of day.
// REQUIRES: 0 <= seconds < 86400.
double OleDate(int64_t days, int64_t seconds);

// The day and the time of day (rounded to the second) of a stored value.
// Returns false, leaving the outputs alone, for a value that is no date: not
// finite, or more than 3,000,000 days from the epoch.
bool SplitOleDate(double date, int64_t* days, int64_t* seconds);

}  // namespace herbal::jet

#endif  // HERBAL_JET_OLE_DATE_H_
