// What every visual component shares: its alignment inside its container,
// its bounds and its visibility, over the Qt widget that draws it.
//
// A TWinControl is a container that places its aligned children: first the
// top-aligned ones from the top down, then the bottom-aligned ones from the
// bottom up, then the left- and right-aligned ones, and the client-aligned
// ones fill what remains. Hidden children take no room. Unaligned children
// keep the bounds they were given.
#ifndef HERBAL_COMPONENTS_TCONTROL_H_
#define HERBAL_COMPONENTS_TCONTROL_H_

#include <QRect>

#include "components/TObject.h"

class QWidget;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

class TWinControl {
 public:
  virtual ~TWinControl() = default;
  // Places the aligned children again (after a resize or a change of a
  // child's visibility or alignment).
  virtual void Realign() = 0;
};

class TControl : public TObject {
 public:
  // `widget` is the control itself seen as a Qt widget; it must outlive
  // this base (it does: it is the same object).
  explicit TControl(QWidget* widget);

  TAlign Align() const { return align_; }
  void SetAlign(TAlign align);

  // Position in the container's client area and size, in pixels.
  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  void SetBounds(int left, int top, int width, int height);

  // The control's own visibility flag (not whether its window is shown).
  bool Visible() const;
  void SetVisible(bool visible);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }

 protected:
  // Asks the container, if it arranges children, to place them again.
  void RealignParent();

 private:
  QWidget* widget_;
  TAlign align_ = alNone;
};

// Places the aligned TControl children of `container` inside `client`, as
// described above.
void AlignControls(QWidget* container, const QRect& client);

#endif  // HERBAL_COMPONENTS_TCONTROL_H_
