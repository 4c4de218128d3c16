#include "components/TToolButton.h"

#include <QFontMetrics>

#include "components/Accessibility.h"
#include "components/QtText.h"
#include "components/TApplication.h"
#include "components/TImageList.h"
#include "components/TToolBar.h"

TToolButton::TToolButton(TToolBar* toolbar)
    : QToolButton(toolbar), TControl(this), toolbar_(toolbar) {
  setAutoRaise(true);
  setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  setFocusPolicy(Qt::NoFocus);
  setIconSize(QSize(16, 16));
  QObject::connect(this, &QToolButton::clicked, this, [this] { DispatchEvent(OnClick, this); });
  toolbar_->Realign();
}

void TToolButton::SetCaption(const AnsiString& caption) {
  caption_ = caption;
  setText(ToQString(caption));
  setAccessibleName(AccessibleCaption(text()));
  toolbar_->Realign();
}

void TToolButton::SetImageIndex(int index) {
  image_index_ = index;
  TImageList* images = toolbar_->Images();
  setIcon(images != nullptr ? images->Icon(index) : QIcon());
}

void TToolButton::SetAutoSize(bool auto_size) {
  auto_size_ = auto_size;
  toolbar_->Realign();
}

int TToolButton::ButtonWidth() const {
  if (!auto_size_) return toolbar_->ButtonWidth();
  // The classic toolbar makes a self-sizing button 13 pixels wider than its
  // caption (or its picture, when that is wider).
  constexpr int kAutoSizeMargin = 13;
  const int text_width = QFontMetrics(font()).horizontalAdvance(text());
  return std::max(text_width, iconSize().width()) + kAutoSizeMargin;
}

void TToolButton::Click() {
  if (OnClick) OnClick(this);
}
