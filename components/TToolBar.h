// A toolbar: a row of tool buttons (and other controls placed on it), left
// to right in the order they were created, along the top of its container.
//
// Buttons are ButtonWidth x ButtonHeight unless they size themselves; they
// show their picture from Images above their caption. Hidden controls take
// no room. A 2-pixel etched edge runs along the top, above the buttons. The
// toolbar and its buttons take no keyboard focus.
#ifndef HERBAL_COMPONENTS_TTOOLBAR_H_
#define HERBAL_COMPONENTS_TTOOLBAR_H_

#include <QWidget>

#include "components/TControl.h"

class TImageList;

class TToolBar : public QWidget, public TControl, public TWinControl {
 public:
  explicit TToolBar(QWidget* parent);

  TImageList* Images() const { return images_; }
  // `images` must outlive the toolbar's use of it (it is the form's).
  void SetImages(TImageList* images);
  int ButtonWidth() const { return button_width_; }
  int ButtonHeight() const { return button_height_; }
  void SetButtonSize(int width, int height);

  void Realign() override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  TImageList* images_ = nullptr;
  int button_width_ = 23;
  int button_height_ = 22;
};

#endif  // HERBAL_COMPONENTS_TTOOLBAR_H_
