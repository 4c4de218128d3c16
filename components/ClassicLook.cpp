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

// At the sizes the face has bitmaps for, fontconfig is told to use them
// as they are: no smoothing, the face's own hinting, no auto-hinter.
// (Debian ships the same rule, switched off, as 25-arphic-uming-bitmaps.)
std::string BitmapSongRules() {
  return std::string(R"(<?xml version="1.0"?>
<fontconfig>
  <match target="font">
    <test name="family"><string>)") +
         kBitmapSong + R"(</string></test>
    <test name="pixelsize" compare="more_eq"><double>10.5</double></test>
    <test name="pixelsize" compare="less"><double>16.5</double></test>
    <edit name="antialias" mode="assign"><bool>false</bool></edit>
    <edit name="hinting" mode="assign"><bool>true</bool></edit>
    <edit name="autohint" mode="assign"><bool>false</bool></edit>
    <edit name="embeddedbitmap" mode="assign"><bool>true</bool></edit>
  </match>
</fontconfig>
)";
}

}  // namespace

bool PrepareClassicFonts() {
  if (!FcInit()) return false;
  FcConfig* config = FcConfigGetCurrent();
  const std::string rules = BitmapSongRules();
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
  QFont font;
  font.setFamilies(QStringList{QStringLiteral("MS Sans Serif"),
                               QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Tahoma"),
                               QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                               QStringLiteral("Nimbus Sans"), QStringLiteral("DejaVu Sans")} +
                   SongFamilies() + QStringList{QStringLiteral("Sans Serif")});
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
