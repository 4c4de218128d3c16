// The classic Windows look the program was designed for: Qt's "Windows"
// style, the classic system colours and the two typefaces of the program.
//
// Chinese text is drawn in a Song face. Where "宋体" (SimSun) is missing,
// AR PL UMing CN stands in: like SimSun it carries hand-tuned bitmaps for
// the small sizes (11 to 16 px), which PrepareClassicFonts has drawn black
// and unsmoothed, and its lines are as tall as its characters. The other
// Song and CJK faces follow for the characters it lacks. Latin letters and
// digits of the window font come from a sans face of Arial's widths
// (Liberation Sans where Windows' own faces are missing), which
// PrepareClassicFonts has drawn as crisply: black, hinted to whole pixels.
//
// Sizes are device-independent pixels at 96 dots per inch; Qt scales them on
// displays with another setting.
#ifndef HERBAL_COMPONENTS_CLASSICLOOK_H_
#define HERBAL_COMPONENTS_CLASSICLOOK_H_

#include <QFont>

class QApplication;

// Adds the classic look's rules to the process's font configuration: the
// stand-in Song face is drawn from its embedded bitmaps at the sizes it has
// them, the window font's Latin faces unsmoothed and fully hinted at its
// size. Call once, before the first text is measured; it needs no Qt and may
// run on a thread of its own. Returns false when the rules were refused (the
// text is then drawn smoothed, and everything else works).
bool PrepareClassicFonts();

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
