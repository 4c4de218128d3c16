// A push button with a picture left of its caption. It is neither a default
// nor a cancel button, but while it has the keyboard focus Enter clicks it,
// as Space does. A click by the user runs OnClick through the default error
// handler; Click() runs it from code and lets exceptions pass.
#ifndef HERBAL_COMPONENTS_TBITBTN_H_
#define HERBAL_COMPONENTS_TBITBTN_H_

#include <QPushButton>

#include "common/SysUtils.h"
#include "components/TControl.h"

class TBitBtn : public QPushButton, public TControl {
 public:
  explicit TBitBtn(QWidget* parent);

  AnsiString Caption() const { return caption_; }
  void SetCaption(const AnsiString& caption);
  // The picture, pixel art as XPM; its size is the picture's own.
  void SetGlyph(const char* const* xpm);
  void Click();

  TNotifyEvent OnClick;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  AnsiString caption_;
};

#endif  // HERBAL_COMPONENTS_TBITBTN_H_
