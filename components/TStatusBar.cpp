#include "components/TStatusBar.h"

#include <qdrawutil.h>

#include <QPainter>

#include "components/QtText.h"

namespace {
constexpr int kTopGap = 2;
constexpr int kPanelGap = 2;
}  // namespace

TStatusBar::TStatusBar(QWidget* parent) : QWidget(parent), TControl(this) {}

TStatusPanel* TStatusBar::AddPanel() {
  panels_.push_back(std::make_unique<TStatusPanel>());
  update();
  return panels_.back().get();
}

QRect TStatusBar::PanelRect(int index) const {
  int left = 0;
  for (int i = 0; i < index; ++i) left += Panel(i)->Width;
  const bool last = index == PanelCount() - 1;
  const int right = last ? width() : left + Panel(index)->Width;
  return QRect(QPoint(left, kTopGap), QPoint(right - 1 - (last ? 0 : kPanelGap), height() - 1));
}

void TStatusBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  for (int i = 0; i < PanelCount(); ++i) {
    const QRect r = PanelRect(i);
    if (r.width() <= 0) continue;
    qDrawShadePanel(&painter, r, palette(), true, 1);
    const TStatusPanel& panel = *Panel(i);
    if (panel.Text.empty()) continue;
    Qt::Alignment align = Qt::AlignVCenter;
    align |= panel.Alignment == taCenter         ? Qt::AlignHCenter
             : panel.Alignment == taRightJustify ? Qt::AlignRight
                                                 : Qt::AlignLeft;
    painter.setPen(palette().color(QPalette::WindowText));
    painter.save();
    painter.setClipRect(r.adjusted(1, 1, -1, -1));
    painter.drawText(r.adjusted(3, 1, -3, -1), static_cast<int>(align), ToQString(panel.Text));
    painter.restore();
  }
}
