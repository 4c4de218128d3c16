#include "components/TMemo.h"

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QtTest/QTest>

#include "components/TForm.h"
#include "components/testing/RecordingPresenter.h"

namespace {

class Memo : public ComponentTest {
 protected:
  void SetUp() override {
    ComponentTest::SetUp();
    form = NewForm<TForm>(Application);
    form->SetBounds(0, 0, 300, 200);
    memo = new TMemo(form.get());
    memo->SetBounds(0, 0, 200, 100);
    memo->SetReadOnly(true);
    memo->SetScrollBars(ssNone);
    form->Show();
  }
  void TearDown() override {
    form.reset();
    ComponentTest::TearDown();
  }
  static AnsiString LongText() {
    AnsiString text;
    for (int i = 0; i < 60; ++i) text += "line " + std::to_string(i) + "\r\n";
    return text + "end";
  }
  TFormPtr<TForm> form;
  TMemo* memo = nullptr;
};

TEST_F(Memo, KeepsTheBytesItWasGivenAndSplitsLines) {
  const AnsiString text = "a\r\n\r\nb\rc\nd \xA1\xA1";
  memo->SetText(text);
  EXPECT_EQ(memo->Text(), text);
  EXPECT_EQ(memo->Lines()->Count(), 5);
  EXPECT_EQ(memo->Lines()->Strings(1), "");
  EXPECT_EQ(memo->Lines()->Strings(4), "d \xA1\xA1");
  EXPECT_EQ(memo->toPlainText(), QString::fromUtf8("a\n\nb\nc\nd \u3000"));
  memo->Clear();
  EXPECT_EQ(memo->Lines()->Count(), 0);
  memo->Lines()->Add("x");
  memo->Lines()->Add("y");
  EXPECT_EQ(memo->Text(), "x\r\ny");
}

TEST_F(Memo, SettingTheSameTextChangesNothing) {
  memo->SetText(LongText());
  QTextCursor cursor = memo->textCursor();
  cursor.setPosition(42);
  memo->setTextCursor(cursor);
  memo->verticalScrollBar()->setValue(20);
  memo->SetText(LongText());
  EXPECT_EQ(memo->verticalScrollBar()->value(), 20);
  EXPECT_EQ(memo->textCursor().position(), 42);
  memo->SetText(LongText() + "!");
  EXPECT_EQ(memo->Text(), LongText() + "!");
}

TEST_F(Memo, WithoutScrollBarsTheWheelAndKeyboardStillScroll) {
  memo->SetText(LongText());
  EXPECT_FALSE(memo->verticalScrollBar()->isVisible());
  QWheelEvent wheel(QPointF(50, 50), memo->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(memo->viewport(), &wheel);
  const int after_wheel = memo->verticalScrollBar()->value();
  EXPECT_GT(after_wheel, 0);
  memo->setFocus();
  QTest::keyClick(memo, Qt::Key_PageDown);
  QTest::keyClick(memo, Qt::Key_PageDown);
  EXPECT_GT(memo->verticalScrollBar()->value(), after_wheel);
}

TEST_F(Memo, ReadOnlyRefusesTypingAndEditableTakesIt) {
  memo->SetText("abc");
  memo->setFocus();
  QTest::keyClicks(memo, "x");
  EXPECT_EQ(memo->Text(), "abc");
  memo->SetReadOnly(false);
  QTest::keyClicks(memo, "x");
  EXPECT_EQ(memo->Text(), "xabc");
}

}  // namespace
