#include "components/ClassicLook.h"

#include <fontconfig/fontconfig.h>

#include <QApplication>
#include <QPalette>
#include <QStringList>
#include <QStyle>
#include <QStyleFactory>
#include <string>

namespace {

QPalette ClassicPalette() {
  const QColor face(0xD4, 0xD0, 0xC8);
  const QColor shadow(0x80, 0x80, 0x80);
  const QColor dark_shadow(0x40, 0x40, 0x40);
  const QColor highlight(0x0A, 0x24, 0x6A);
  QPalette palette(Qt::black, face, Qt::white, dark_shadow, shadow, Qt::black, Qt::white);
  palette.setColor(QPalette::Base, Qt::white);
  palette.setColor(QPalette::Window, face);
  palette.setColor(QPalette::Button, face);
  palette.setColor(QPalette::Light, Qt::white);
  palette.setColor(QPalette::Midlight, face);
  palette.setColor(QPalette::Mid, shadow);
  palette.setColor(QPalette::Dark, shadow);
  palette.setColor(QPalette::Shadow, dark_shadow);
  palette.setColor(QPalette::Highlight, highlight);
  palette.setColor(QPalette::HighlightedText, Qt::white);
  palette.setColor(QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xE1));
  palette.setColor(QPalette::ToolTipText, Qt::black);
  palette.setColor(QPalette::Disabled, QPalette::WindowText, shadow);
  palette.setColor(QPalette::Disabled, QPalette::ButtonText, shadow);
  palette.setColor(QPalette::Disabled, QPalette::Text, shadow);
  return palette;
}

// The stand-in Song face with bitmaps for the small sizes.
constexpr char kBitmapSong[] = "AR PL UMing CN";

// "宋体" and the Song faces of other systems, then any CJK face.
QStringList SongFamilies() {
  return {QString::fromUtf8("宋体"),
          QStringLiteral("SimSun"),
          QStringLiteral("NSimSun"),
          QString::fromLatin1(kBitmapSong),
          QStringLiteral("Songti SC"),
          QStringLiteral("Noto Serif CJK SC"),
          QStringLiteral("Source Han Serif SC"),
          QStringLiteral("Noto Sans CJK SC"),
          QStringLiteral("WenQuanYi Micro Hei")};
}

// The window font's Latin faces, as WindowFont lists them: Windows' own,
// whose hints were made for black-and-white drawing, then the free faces of
// the same widths, which FreeType's auto-hinter fits to whole pixels.
constexpr const char* kWindowsSans[] = {"MS Sans Serif", "Microsoft Sans Serif", "Tahoma", "Arial"};
constexpr const char* kFreeSans[] = {"Liberation Sans", "Nimbus Sans", "DejaVu Sans"};

// A fontconfig rule for `family` between `from` (included) and `to` (not
// included) pixels: drawn black and unsmoothed, with full hinting, by the
// face's own hints or the auto-hinter; embedded bitmaps used as they are.
std::string CrispRule(const char* family, double from, double to, bool autohint) {
  return std::string(R"(
  <match target="font">
    <test name="family"><string>)") +
         family + R"(</string></test>
    <test name="pixelsize" compare="more_eq"><double>)" +
         std::to_string(from) +
         R"(</double></test>
    <test name="pixelsize" compare="less"><double>)" +
         std::to_string(to) + R"(</double></test>
    <edit name="antialias" mode="assign"><bool>false</bool></edit>
    <edit name="hinting" mode="assign"><bool>true</bool></edit>
    <edit name="hintstyle" mode="assign"><const>hintfull</const></edit>
    <edit name="autohint" mode="assign"><bool>)" +
         (autohint ? "true" : "false") + R"(</bool></edit>
    <edit name="embeddedbitmap" mode="assign"><bool>true</bool></edit>
  </match>)";
}

// At the sizes the Song face has bitmaps for, fontconfig is told to use them
// as they are: no smoothing, the face's own hinting, no auto-hinter. (Debian
// ships the same rule, switched off, as 25-arphic-uming-bitmaps.) The
// window font's Latin faces at its size (11 px) are drawn as crisply, as
// Windows draws "MS Sans Serif": black, whole pixels, and each letter's own
// side space kept, so that an "l" does not touch the Chinese character
// after it (whose bitmap starts at its first column).
std::string ClassicFontRules() {
  std::string rules = "<?xml version=\"1.0\"?>\n<fontconfig>";
  rules += CrispRule(kBitmapSong, 10.5, 16.5, false);
  for (const char* family : kWindowsSans) rules += CrispRule(family, 10.5, 12.5, false);
  for (const char* family : kFreeSans) rules += CrispRule(family, 10.5, 12.5, true);
  return rules + "\n</fontconfig>\n";
}

}  // namespace

bool PrepareClassicFonts() {
  if (!FcInit()) return false;
  FcConfig* config = FcConfigGetCurrent();
  const std::string rules = ClassicFontRules();
  return config != nullptr &&
         FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(rules.c_str()),
                                        FcTrue) == FcTrue;
}

void ApplyClassicLook(QApplication& app) {
  // The offscreen platform would otherwise pick Fusion; the program was
  // drawn for the classic Windows look on every platform.
  if (QStyle* style = QStyleFactory::create(QStringLiteral("Windows"))) app.setStyle(style);
  app.setPalette(ClassicPalette());
  app.setFont(WindowFont());
}

QFont WindowFont() {
  // Latin text in a sans face; Chinese in the Song face, as Chinese Windows
  // links "MS Sans Serif" to SimSun. One CJK face then serves the whole
  // window, which also spares loading a second one at start-up.
  QStringList families;
  for (const char* family : kWindowsSans) families << QString::fromLatin1(family);
  for (const char* family : kFreeSans) families << QString::fromLatin1(family);
  QFont font;
  font.setFamilies(families + SongFamilies() + QStringList{QStringLiteral("Sans Serif")});
  font.setPixelSize(11);
  font.setWeight(QFont::Normal);
  font.setStyleHint(QFont::SansSerif);
  return font;
}

QFont SongFont(int pixel_height) {
  QFont font;
  font.setFamilies(SongFamilies());
  font.setPixelSize(pixel_height);
  font.setWeight(QFont::Normal);
  font.setStyleHint(QFont::Serif);
  return font;
}
