#include "components/TPanel.h"

#include <QPainter>

namespace {

// Draws a 1-pixel bevel on the edge of `r`: light top-left and dark
// bottom-right when raised, the other way round when lowered.
void DrawBevel(QPainter& painter, const QRect& r, TPanelBevel bevel, const QPalette& palette) {
  if (bevel == bvNone) return;
  const QColor light = palette.color(QPalette::Light);
  const QColor dark = palette.color(QPalette::Dark);
  const QColor top_left = bevel == bvRaised ? light : dark;
  const QColor bottom_right = bevel == bvRaised ? dark : light;
  painter.setPen(top_left);
  painter.drawLine(r.left(), r.top(), r.right() - 1, r.top());
  painter.drawLine(r.left(), r.top(), r.left(), r.bottom() - 1);
  painter.setPen(bottom_right);
  painter.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
  painter.drawLine(r.right(), r.top(), r.right(), r.bottom());
}

}  // namespace

TPanel::TPanel(QWidget* parent) : QWidget(parent), TControl(this) {}

void TPanel::SetBevelOuter(TPanelBevel bevel) {
  outer_ = bevel;
  Realign();
  update();
}

void TPanel::SetBevelInner(TPanelBevel bevel) {
  inner_ = bevel;
  Realign();
  update();
}

QRect TPanel::InnerRect() const {
  const int inset = (outer_ != bvNone ? 1 : 0) + (inner_ != bvNone ? 1 : 0);
  return rect().adjusted(inset, inset, -inset, -inset);
}

void TPanel::Realign() { AlignControls(this, InnerRect()); }

void TPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Realign();
}

void TPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QRect r = rect();
  DrawBevel(painter, r, outer_, palette());
  if (outer_ != bvNone) r.adjust(1, 1, -1, -1);
  DrawBevel(painter, r, inner_, palette());
}
