#include "components/TToolBar.h"

#include <QPainter>

#include "components/TImageList.h"
#include "components/TToolButton.h"

namespace {
constexpr int kTopEdge = 2;
}

TToolBar::TToolBar(QWidget* parent) : QWidget(parent), TControl(this) {
  setFocusPolicy(Qt::NoFocus);
}

void TToolBar::SetImages(TImageList* images) {
  images_ = images;
  for (QObject* child : children()) {
    if (auto* button = dynamic_cast<TToolButton*>(child))
      button->SetImageIndex(button->ImageIndex());
  }
}

void TToolBar::SetButtonSize(int width, int height) {
  button_width_ = width;
  button_height_ = height;
  Realign();
}

void TToolBar::Realign() {
  int x = 0;
  for (QObject* child : children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    if (widget == nullptr || widget->isHidden() || dynamic_cast<TControl*>(child) == nullptr)
      continue;
    int width = widget->width();
    int height = widget->height();
    if (auto* button = dynamic_cast<TToolButton*>(child)) {
      width = button->ButtonWidth();
      height = button_height_;
    }
    widget->setGeometry(x, kTopEdge, width, height);
    x += width;
  }
}

void TToolBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Realign();
}

void TToolBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::Dark));
  painter.drawLine(0, 0, width() - 1, 0);
  painter.setPen(palette().color(QPalette::Light));
  painter.drawLine(0, 1, width() - 1, 1);
}
