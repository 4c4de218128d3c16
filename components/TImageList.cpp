#include "components/TImageList.h"

#include <QPixmap>

#include "common/SysUtils.h"

QIcon PixelArtIcon(const char* const* xpm) {
  QPixmap normal(xpm);
  QIcon icon;
  if (normal.isNull()) return icon;
  icon.addPixmap(normal);
  QPixmap doubled = normal.scaled(normal.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  doubled.setDevicePixelRatio(2.0);
  icon.addPixmap(doubled);
  return icon;
}

TImageList::TImageList(QObject* owner, int width, int height)
    : QObject(owner), width_(width), height_(height) {}

int TImageList::Add(const char* const* xpm) {
  QPixmap picture(xpm);
  if (picture.isNull() || picture.width() != width_ || picture.height() != height_) {
    throw Exception("Invalid image size");
  }
  icons_.push_back(PixelArtIcon(xpm));
  return Count() - 1;
}

QIcon TImageList::Icon(int index) const {
  if (index < 0 || index >= Count()) return QIcon();
  return icons_[static_cast<size_t>(index)];
}
