// A flat button of a toolbar: its picture (by index into the toolbar's image
// list) above its caption.
//
// A click by the user runs OnClick through the default error handler. Click()
// runs OnClick from code, whether the button is visible or enabled or not,
// and lets an exception from it pass to the caller.
#ifndef HERBAL_COMPONENTS_TTOOLBUTTON_H_
#define HERBAL_COMPONENTS_TTOOLBUTTON_H_

#include <QToolButton>

#include "common/SysUtils.h"
#include "components/TControl.h"

class TToolBar;

class TToolButton : public QToolButton, public TControl {
 public:
  // Appended to `toolbar`, which owns it.
  explicit TToolButton(TToolBar* toolbar);

  AnsiString Caption() const { return caption_; }
  void SetCaption(const AnsiString& caption);
  int ImageIndex() const { return image_index_; }
  void SetImageIndex(int index);
  // A self-sizing button is as wide as its caption (or picture) and the
  // classic margins: 13 pixels.
  bool AutoSize() const { return auto_size_; }
  void SetAutoSize(bool auto_size);

  // The width the toolbar gives this button.
  int ButtonWidth() const;
  void Click();

  TNotifyEvent OnClick;

 private:
  TToolBar* toolbar_;
  AnsiString caption_;
  int image_index_ = -1;
  bool auto_size_ = false;
};

#endif  // HERBAL_COMPONENTS_TTOOLBUTTON_H_
