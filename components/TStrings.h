// A list of 8-bit text lines seen through the control that holds them.
// Text() joins the lines with CR LF; SetText() splits at CR LF, a lone CR or
// a lone LF, and a line end at the very end adds no empty line.
#ifndef HERBAL_COMPONENTS_TSTRINGS_H_
#define HERBAL_COMPONENTS_TSTRINGS_H_

#include "common/SysUtils.h"

class TStrings {
 public:
  virtual ~TStrings() = default;
  virtual int Count() const = 0;
  // REQUIRES: 0 <= index < Count().
  virtual AnsiString Strings(int index) const = 0;
  virtual void Add(const AnsiString& line) = 0;
  virtual void Clear() = 0;
  virtual AnsiString Text() const = 0;
  virtual void SetText(const AnsiString& text) = 0;
};

#endif  // HERBAL_COMPONENTS_TSTRINGS_H_
