// A list of small pictures that toolbars and tree views show by index.
//
// Pictures are pixel art given as XPM text; "None" pixels are transparent
// (the mask). Each picture is kept at its own size and at twice that size,
// pixel for pixel, so it stays sharp on a display scaled by 2 (Qt scales
// the larger one down smoothly for other factors).
#ifndef HERBAL_COMPONENTS_TIMAGELIST_H_
#define HERBAL_COMPONENTS_TIMAGELIST_H_

#include <QIcon>
#include <QObject>
#include <vector>

#include "components/TObject.h"

// An icon of `xpm` at 1x and 2x. REQUIRES: the application is initialised.
QIcon PixelArtIcon(const char* const* xpm);

class TImageList : public QObject, public TObject {
 public:
  // Owned by `owner` (a Qt object, usually the form).
  explicit TImageList(QObject* owner, int width = 16, int height = 16);

  int Width() const { return width_; }
  int Height() const { return height_; }
  int Count() const { return static_cast<int>(icons_.size()); }

  // Appends a picture and returns its index. Throws Exception when the
  // picture is not `Width` x `Height` pixels or is not valid XPM.
  int Add(const char* const* xpm);

  // The picture at `index`; a null icon for an index out of range.
  QIcon Icon(int index) const;

 private:
  int width_;
  int height_;
  std::vector<QIcon> icons_;
};

#endif  // HERBAL_COMPONENTS_TIMAGELIST_H_
