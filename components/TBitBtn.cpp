#include "components/TBitBtn.h"

#include <QKeyEvent>
#include <QPixmap>

#include "components/Accessibility.h"
#include "components/QtText.h"
#include "components/TApplication.h"
#include "components/TImageList.h"

TBitBtn::TBitBtn(QWidget* parent) : QPushButton(parent), TControl(this) {
  setAutoDefault(false);
  setDefault(false);
  QObject::connect(this, &QPushButton::clicked, this, [this] { DispatchEvent(OnClick, this); });
}

void TBitBtn::SetCaption(const AnsiString& caption) {
  caption_ = caption;
  setText(ToQString(caption));
  setAccessibleName(AccessibleCaption(text()));
}

void TBitBtn::SetGlyph(const char* const* xpm) {
  const QIcon icon = PixelArtIcon(xpm);
  setIcon(icon);
  setIconSize(QPixmap(xpm).size());
}

void TBitBtn::Click() {
  if (OnClick) OnClick(this);
}

void TBitBtn::keyPressEvent(QKeyEvent* event) {
  // The focused button of a classic window takes Enter as its click; Qt
  // leaves Enter to default buttons only.
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
  if (enter && modifiers == Qt::NoModifier && !event->isAutoRepeat()) {
    click();
    return;
  }
  QPushButton::keyPressEvent(event);
}
