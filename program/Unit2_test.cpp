#include "program/Unit2.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QTextCursor>
#include <QTimer>
#include <QtTest/QTest>
#include <functional>

#include "common/SysUtils.h"
#include "components/TApplication.h"
#include "components/testing/RecordingPresenter.h"
#include "program/Unit1.h"

namespace {

AnsiString Gb(const std::u16string& text) { return herbal::Utf16ToGb18030(text); }

class AboutDialog : public ComponentTest {
 protected:
  void SetUp() override {
    ComponentTest::SetUp();
    main = NewForm<TForm1>(Application, &Form1);
    Application->SetMainForm(main.get());
    main->ToolButton6->OnClick = nullptr;
    main->ToolButton4->OnClick = nullptr;
    main->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
  }
  void TearDown() override {
    main.reset();
    ComponentTest::TearDown();
  }
  // Clicks About and runs `inside` while the dialog is open; `inside` must
  // close it. A watchdog closes it after 5 s so that a fault cannot hang.
  void WhileOpen(std::function<void(TForm2*)> inside) {
    QTimer::singleShot(0, [&] {
      ASSERT_NE(Form2, nullptr);
      // The offscreen platform leaves a transient dialog inactive; a window
      // manager activates it, as this does.
      QApplication::setActiveWindow(Form2);
      ASSERT_TRUE(QTest::qWaitForWindowActive(Form2));
      EXPECT_EQ(QApplication::focusWidget(), Form2->Memo1);
      inside(Form2);
    });
    bool watchdog_fired = false;
    QTimer::singleShot(5000, [&] {
      if (Form2 == nullptr) return;
      watchdog_fired = true;
      Form2->SetModalResult(mrCancel);
    });
    QTest::mouseClick(main->ToolButton3, Qt::LeftButton);
    EXPECT_EQ(Form2, nullptr);
    EXPECT_FALSE(watchdog_fired) << "the dialog did not close";
  }
  static AnsiString DesignedText() {
    return Gb(
        u"本软件为免费软件，欢迎使用和传播。\r\n\r\n开发商：Tavrel软件工作室\r\n"
        u"电  话：0571-8555-0136\r\n网  址：www.tavrel.example");
  }

  TFormPtr<TForm1> main;
};

TEST_F(AboutDialog, OpensModallyOverTheMainWindowWithItsTextAndFocus) {
  bool closed_by_button = false;
  WhileOpen([&](TForm2* dialog) {
    EXPECT_EQ(QPoint(dialog->Left(), dialog->Top()), QPoint(310, 320));
    EXPECT_EQ(QSize(dialog->Width(), dialog->Height()), QSize(392, 210));
    EXPECT_EQ(dialog->Caption(), Gb(u"关于"));
    EXPECT_EQ(QApplication::activeModalWidget(), dialog);
    EXPECT_EQ(dialog->BorderIcons(), biSystemMenu);
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
    // The widget that has the focus while the dialog is the active window.
    EXPECT_EQ(dialog->focusWidget(), dialog->Memo1);
    EXPECT_EQ(dialog->Memo1->Text(), DesignedText());
    EXPECT_EQ(dialog->Memo1->Lines()->Count(), 5);
    EXPECT_EQ(dialog->Memo1->Lines()->Strings(1), "");
    EXPECT_FALSE(dialog->Memo1->ReadOnly());
    EXPECT_EQ(dialog->Memo1->geometry(), QRect(56, 21, 273, 105));
    // All five lines are on show: the last one ends inside the memo.
    QTextCursor end = dialog->Memo1->textCursor();
    end.movePosition(QTextCursor::End);
    EXPECT_LE(dialog->Memo1->cursorRect(end).bottom(), dialog->Memo1->viewport()->height());
    EXPECT_EQ(dialog->Memo1->verticalScrollBar()->value(), 0);
    EXPECT_EQ(dialog->Memo1->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(dialog->BitBtn1->geometry(), QRect(272, 136, 75, 25));
    EXPECT_EQ(dialog->BitBtn1->Caption(), Gb(u"关闭"));
    EXPECT_FALSE(dialog->BitBtn1->isDefault());
    QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton);
    closed_by_button = true;
  });
  EXPECT_TRUE(closed_by_button);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(AboutDialog, TypedTextIsGoneOnReopeningAndAltF4Closes) {
  WhileOpen([](TForm2* dialog) {
    QTest::keyClicks(dialog->Memo1, "typed");
    EXPECT_NE(dialog->Memo1->Text(), DesignedText());
    QTest::keyClick(dialog, Qt::Key_F4, Qt::AltModifier);
  });
  WhileOpen([](TForm2* dialog) {
    EXPECT_EQ(dialog->Memo1->Text(), DesignedText());
    dialog->close();  // the caption bar's close button
  });
}

TEST_F(AboutDialog, IsCentredOverAMaximisedMainWindow) {
  main->SetWindowState(wsMaximized);
  ASSERT_TRUE(QTest::qWaitFor([&] { return main->ClientWidth() > 741; })) << main->ClientWidth();
  const QPoint expected = MainFormCenterPosition(
      QRect(main->Left(), main->Top(), main->Width(), main->Height()), QSize(392, 210));
  WhileOpen([&](TForm2* dialog) {
    EXPECT_EQ(QPoint(dialog->Left(), dialog->Top()), expected);
    dialog->Close();
  });
}

}  // namespace
