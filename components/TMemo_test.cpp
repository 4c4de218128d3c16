#include "components/TMemo.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QScrollBar>
#include <QtTest/QTest>
#include <memory>
#include <string>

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

// The right mouse button's menu: the classic edit commands, in Chinese,
// greyed where they cannot act.
TEST_F(Memo, EditMenuOffersTheClassicCommandsGreyedWhereTheyCannotAct) {
  struct Case {
    const char* what;
    bool read_only;
    int select_from, select_to;  // in "abcdef"
    bool clipboard_text;
    bool typed;           // something to undo
    const char* enabled;  // Undo Cut Copy Paste Delete SelectAll, 1 = enabled
  };
  const Case cases[] = {
      {"read-only, nothing selected", true, 0, 0, true, false, "000001"},
      {"read-only, a selection", true, 1, 3, true, false, "001001"},
      {"read-only, all selected", true, 0, 6, true, false, "001000"},
      {"editable, nothing selected", false, 2, 2, false, false, "000001"},
      {"editable, clipboard text", false, 2, 2, true, false, "000101"},
      {"editable, a selection", false, 1, 3, false, false, "011011"},
      {"editable, after typing", false, 2, 2, false, true, "100001"},
  };
  const QStringList names = {QString::fromUtf8("撤消(&U)"), QString::fromUtf8("剪切(&T)"),
                             QString::fromUtf8("复制(&C)"), QString::fromUtf8("粘贴(&P)"),
                             QString::fromUtf8("删除(&D)"), QString::fromUtf8("全选(&A)")};
  for (const Case& c : cases) {
    memo->SetReadOnly(c.read_only);
    memo->SetText("abcdef");
    memo->setFocus();
    if (c.typed) QTest::keyClicks(memo, "x");
    QTextCursor cursor = memo->textCursor();
    cursor.setPosition(c.select_from);
    cursor.setPosition(c.select_to, QTextCursor::KeepAnchor);
    memo->setTextCursor(cursor);
    if (c.clipboard_text) {
      QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
    } else {
      QGuiApplication::clipboard()->clear();
    }
    std::unique_ptr<QMenu> menu(memo->CreateEditMenu());
    QStringList texts;
    std::string enabled;
    int separators = 0;
    for (QAction* item : menu->actions()) {
      if (item->isSeparator()) {
        ++separators;
        continue;
      }
      texts << item->text();
      enabled += item->isEnabled() ? '1' : '0';
    }
    EXPECT_EQ(texts, names) << c.what;
    EXPECT_EQ(separators, 2) << c.what;
    EXPECT_EQ(enabled, c.enabled) << c.what;
  }
}

TEST_F(Memo, EditMenuCommandsAct) {
  memo->SetReadOnly(false);
  memo->SetText("abcdef");
  QTextCursor cursor = memo->textCursor();
  cursor.setPosition(1);
  cursor.setPosition(3, QTextCursor::KeepAnchor);
  memo->setTextCursor(cursor);
  auto run = [&](int index) {
    std::unique_ptr<QMenu> menu(memo->CreateEditMenu());
    QList<QAction*> items;
    for (QAction* item : menu->actions())
      if (!item->isSeparator()) items << item;
    items.at(index)->trigger();
  };
  run(4);  // Delete
  EXPECT_EQ(memo->Text(), "adef");
  run(0);  // Undo
  EXPECT_EQ(memo->Text(), "abcdef");
  run(5);  // Select All
  EXPECT_EQ(memo->textCursor().selectedText(), QStringLiteral("abcdef"));
}

}  // namespace
