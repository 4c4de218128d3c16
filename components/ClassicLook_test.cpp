// The typefaces of the classic look: Chinese at the program's small sizes
// drawn from bitmaps and the window font's Latin letters hinted to whole
// pixels, black on white with no grey, the Song face in lines as tall as
// its characters.
#include "components/ClassicLook.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include "components/testing/RecordingPresenter.h"

namespace {

using ClassicFonts = ComponentTest;

// A line of text drawn black on white in `font`, 2 pixels from the left.
QImage Drawn(const QFont& font, const QString& text) {
  const QFontMetrics metrics(font);
  QImage image(metrics.horizontalAdvance(text) + 4, metrics.lineSpacing() + 4,
               QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setFont(font);
  painter.setPen(Qt::black);
  painter.drawText(2, 2 + metrics.ascent(), text);
  return image;
}

bool ColumnHasInk(const QImage& image, int x) {
  for (int y = 0; y < image.height(); ++y) {
    if (image.pixel(x, y) != qRgb(255, 255, 255)) return true;
  }
  return false;
}

TEST_F(ClassicFonts, TheProgramsTextIsCrispAndSongLinesAreAsTallAsItsCharacters) {
  // Common characters, one rare one of the shipped entries (口眼\u359e斜),
  // and full-width punctuation; the Latin letters and digits of the status
  // bar and the caption.
  const QString chinese = QString::fromUtf8("查询关于退出磁石\u359e\uff1a\u3001");
  const QString latin = QStringLiteral("Tavrel Qorva V3.0.1 0571-8555-0136 www.tavrel.example");
  struct Case {
    const char* what;
    QFont font;
    QString text;
  };
  const Case cases[] = {
      {"Chinese in the window font (toolbar captions)", WindowFont(), chinese},
      {"Latin in the window font (status bar, caption)", WindowFont(), latin},
      {"Chinese in the Song face of the tree and the memos", SongFont(13), chinese},
  };
  // The Song face's lines: 13 px characters in lines of 13 or 14 px, so
  // that five lines fit where they were designed to.
  EXPECT_GE(QFontMetrics(SongFont(13)).lineSpacing(), 13);
  EXPECT_LE(QFontMetrics(SongFont(13)).lineSpacing(), 14);
  for (const Case& c : cases) {
    const QImage image = Drawn(c.font, c.text);
    int black = 0;
    int grey = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const QRgb pixel = image.pixel(x, y);
        if (pixel == qRgb(0, 0, 0)) {
          ++black;
        } else if (pixel != qRgb(255, 255, 255)) {
          ++grey;
        }
      }
    }
    EXPECT_GT(black, 100) << c.what;
    EXPECT_EQ(grey, 0) << c.what;
  }
}

// A Chinese character's bitmap starts at its first column, so the Latin
// letter before it keeps its own side space: in "Tavrel软件" a blank column
// parts the "l" from "软".
TEST_F(ClassicFonts, ALatinLetterDoesNotTouchTheChineseCharacterAfterIt) {
  const QFont font = WindowFont();
  const QImage latin = Drawn(font, QStringLiteral("Tavrel"));
  const QImage mixed = Drawn(font, QString::fromUtf8("Tavrel软件"));
  int last_ink = -1;
  for (int x = 0; x < latin.width(); ++x) {
    if (ColumnHasInk(latin, x)) last_ink = x;
  }
  ASSERT_GT(last_ink, 0);
  ASSERT_LT(last_ink + 2, mixed.width());
  EXPECT_FALSE(ColumnHasInk(mixed, last_ink + 1)) << "the l touches the character after it";
  EXPECT_TRUE(ColumnHasInk(mixed, last_ink + 2) || ColumnHasInk(mixed, last_ink + 3));
}

}  // namespace
