// The classic Windows look the program was designed for: Qt's "Windows"
// style, the classic system colours and the two typefaces of the program.
//
// Sizes are device-independent pixels at 96 dots per inch; Qt scales them on
// displays with another setting.
#ifndef HERBAL_COMPONENTS_CLASSICLOOK_H_
#define HERBAL_COMPONENTS_CLASSICLOOK_H_

#include <QFont>

class QApplication;

// Sets the style, palette and window font on `app`. Call once, after the
// application object exists.
void ApplyClassicLook(QApplication& app);

// "MS Sans Serif", 8 point: a sans face with a character height of 11 px,
// falling back to the Song faces of SongFont for Chinese characters.
QFont WindowFont();

// "宋体" (Song) with the given character height in pixels, falling back to
// the Song faces of other systems and then to any CJK face.
QFont SongFont(int pixel_height);

#endif  // HERBAL_COMPONENTS_CLASSICLOOK_H_
