// The typefaces of the classic look: Chinese at the program's small sizes
// drawn from bitmaps, black on white with no grey, in lines as tall as the
// characters.
#include "components/ClassicLook.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include "components/testing/RecordingPresenter.h"

namespace {

using ClassicFonts = ComponentTest;

TEST_F(ClassicFonts, ChineseAtTheProgramsSizesIsCrispAndSongLinesAreAsTallAsItsCharacters) {
  struct Case {
    const char* what;
    QFont font;
  };
  const Case cases[] = {
      {"the window font (toolbar captions)", WindowFont()},
      {"the Song face of the tree and the memos", SongFont(13)},
  };
  // The Song face's lines: 13 px characters in lines of 13 or 14 px, so
  // that five lines fit where they were designed to.
  EXPECT_GE(QFontMetrics(SongFont(13)).lineSpacing(), 13);
  EXPECT_LE(QFontMetrics(SongFont(13)).lineSpacing(), 14);
  // Common characters, one rare one of the shipped entries (口眼\u359e斜),
  // and full-width punctuation.
  const QString text = QString::fromUtf8("查询关于退出磁石\u359e\uff1a\u3001");
  for (const Case& c : cases) {
    const QFontMetrics metrics(c.font);
    QImage image(metrics.horizontalAdvance(text) + 4, metrics.lineSpacing() + 4,
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    {
      QPainter painter(&image);
      painter.setFont(c.font);
      painter.setPen(Qt::black);
      painter.drawText(2, 2 + metrics.ascent(), text);
    }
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

}  // namespace
