#include "components/TBitBtn.h"

#include <QPixmap>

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
}

void TBitBtn::SetGlyph(const char* const* xpm) {
  const QIcon icon = PixelArtIcon(xpm);
  setIcon(icon);
  setIconSize(QPixmap(xpm).size());
}

void TBitBtn::Click() {
  if (OnClick) OnClick(this);
}
