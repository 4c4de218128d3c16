// A single-line edit holding 8-bit text. Text() returns exactly the bytes
// last given to SetText until the user types.
#ifndef HERBAL_COMPONENTS_TEDIT_H_
#define HERBAL_COMPONENTS_TEDIT_H_

#include <QLineEdit>

#include "common/SysUtils.h"
#include "components/TControl.h"

class TEdit : public QLineEdit, public TControl {
 public:
  explicit TEdit(QWidget* parent);

  AnsiString Text() const;
  void SetText(const AnsiString& text);

 private:
  AnsiString text_;
  bool typed_ = false;
};

#endif  // HERBAL_COMPONENTS_TEDIT_H_
