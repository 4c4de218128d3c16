#include "program/Unit1.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QtTest/QTest>

#include "common/SysUtils.h"
#include "components/TApplication.h"
#include "components/testing/RecordingPresenter.h"
#include "herbal/version.h"

namespace {

AnsiString Gb(const std::u16string& text) { return herbal::Utf16ToGb18030(text); }

// The main window with its data-source and tree handlers replaced by
// recorders, so that no test touches a data source or a database.
class MainWindow : public ComponentTest {
 protected:
  void SetUp() override {
    ComponentTest::SetUp();
    form = NewForm<TForm1>(Application, &Form1);
    Application->SetMainForm(form.get());
    form->ToolButton6->OnClick = [this](TObject*) { Step("6"); };
    form->ToolButton4->OnClick = [this](TObject*) { Step("4"); };
  }
  void TearDown() override {
    form.reset();
    ComponentTest::TearDown();
  }
  void Step(const std::string& name) {
    steps.push_back(name + (form->isVisible() ? " visible" : " hidden") +
                    " memo=" + form->Memo1->Text());
  }
  void ShowAndWait() {
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  }

  TFormPtr<TForm1> form;
  std::vector<std::string> steps;
};

// What a user meets before the first show and when typing into the entry
// pane: the window is made hidden with an empty tree, the entry pane takes
// no typing, and the window is the one the program's handlers reach.
TEST_F(MainWindow, StartsHiddenEmptyAndReadOnly) {
  EXPECT_EQ(Form1, form.get());
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(form->TreeView1->Items()->Count(), 0);
  ShowAndWait();
  const AnsiString before = form->Memo1->Text();
  form->Memo1->setFocus();
  QTest::keyClicks(form->Memo1, "typed");
  QTest::keyClick(form->Memo1, Qt::Key_Backspace);
  EXPECT_EQ(form->Memo1->Text(), before);
}

TEST_F(MainWindow, FirstShowRunsTheStartUpStepsBeforeTheWindowIsOnTheScreen) {
  ShowAndWait();
  EXPECT_EQ(steps, (std::vector<std::string>{"6 hidden memo=", "4 hidden memo="}));
  EXPECT_EQ(form->Caption(), Gb(u"Tavrel软件--Qorva大全V" + std::u16string(herbal::kVersionUtf16)));
  EXPECT_EQ(QPoint(form->Left(), form->Top()), QPoint(132, 152));
  EXPECT_EQ(QSize(form->Width(), form->Height()), QSize(749, 546));
  EXPECT_EQ(QSize(form->ClientWidth(), form->ClientHeight()), QSize(741, 519));
  // Minimising and restoring is no new first show.
  form->SetWindowState(wsMinimized);
  form->SetWindowState(wsNormal);
  form->Show();
  EXPECT_EQ(steps.size(), 2u);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(MainWindow, AnErrorInAStartUpStepIsShownFirstAndSkipsTheLaterSteps) {
  struct Case {
    TToolButton* TForm1::*failing;
    std::vector<std::string> steps_run;
  };
  const Case cases[] = {
      {&TForm1::ToolButton6, {}},
      {&TForm1::ToolButton4, {"6 hidden memo="}},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    steps.clear();
    boxes.clear();
    bool visible_at_box = true;
    OnBox([&] { visible_at_box = form->isVisible(); });
    (form.get()->*c.failing)->OnClick = [this](TObject*) {
      form->TreeView1->Hide();  // as the failed tree build leaves it
      throw Exception("Data source name not found");
    };
    ShowAndWait();
    EXPECT_EQ(steps, c.steps_run);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Data source name not found.");
    EXPECT_FALSE(visible_at_box);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->Caption(), Gb(u"Tavrel软件--Qorva大全"));
    EXPECT_EQ(form->Memo1->Text(), "");
    EXPECT_EQ(form->focusWidget(), form->Memo1);  // the tree is hidden
  }
}

TEST_F(MainWindow, ShowsFourButtonsInOrderAndHiddenControlsTakeNoRoom) {
  ShowAndWait();
  struct Expected {
    TToolButton* button;
    std::u16string caption;
    int picture;
    int left;
  };
  const int about_width = form->ToolButton3->width();
  const Expected buttons[] = {
      {form->ToolButton1, u"查询", 3, 0},
      {form->ToolButton2, u"维护", 4, 73},
      {form->ToolButton3, u"    关于    ", 6, 146},
      {form->ToolButton5, u"退出", 5, 146 + about_width},
  };
  for (const Expected& e : buttons) {
    EXPECT_TRUE(e.button->isVisible());
    EXPECT_EQ(e.button->Caption(), Gb(e.caption));
    EXPECT_EQ(e.button->ImageIndex(), e.picture);
    EXPECT_EQ(e.button->x(), e.left);
    EXPECT_EQ(e.button->height(), 36);
  }
  EXPECT_EQ(about_width, 59);  // sized to its caption in the window font
  for (QWidget* hidden : std::initializer_list<QWidget*>{form->ToolButton4, form->ToolButton6,
                                                         form->Edit1, form->Edit2}) {
    EXPECT_FALSE(hidden->isVisible());
  }
  EXPECT_EQ(form->ToolButton4->Caption(), Gb(u"产生目录树"));
  EXPECT_EQ(form->ToolButton6->Caption(), Gb(u"创建ACCESS"));
  EXPECT_EQ(form->ToolBar1->geometry(), QRect(0, 0, 741, 38));
  EXPECT_EQ(form->StatusBar1->geometry(), QRect(0, 500, 741, 19));
  EXPECT_EQ(form->Panel1->geometry(), QRect(0, 38, 741, 462));
  EXPECT_EQ(form->RzSplitter1->geometry(), QRect(2, 2, 737, 458));
  EXPECT_EQ(form->TreeView1->width(), 204);
  EXPECT_EQ(form->Memo1->width(), 529);
  EXPECT_EQ(form->StatusBar1->Panel(1)->Alignment, taCenter);
  EXPECT_NE(form->StatusBar1->Panel(1)->Text.find(Gb(u"电话")), AnsiString::npos);
}

TEST_F(MainWindow, FocusStartsInTheTreeAndTabNeverReachesHiddenControls) {
  form->TreeView1->Items()->Add(nullptr, "category");
  ShowAndWait();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  EXPECT_EQ(QApplication::focusWidget(), form->TreeView1);
  for (int i = 0; i < 6; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* focus = QApplication::focusWidget();
    EXPECT_TRUE(focus == form->TreeView1 || focus == form->Memo1) << i;
  }
}

TEST_F(MainWindow, QueryAndMaintenanceButtonsChangeNothing) {
  ShowAndWait();
  const AnsiString caption = form->Caption();
  QTest::mouseClick(form->ToolButton1, Qt::LeftButton);
  QTest::mouseClick(form->ToolButton2, Qt::LeftButton);
  EXPECT_EQ(form->Caption(), caption);
  EXPECT_EQ(form->Memo1->Text(), "");
  EXPECT_EQ(steps.size(), 2u);
  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(form->isVisible());
}

TEST_F(MainWindow, MaximisingStretchesBarsAndKeepsTheTreeAndMiddlePanelWidths) {
  ShowAndWait();
  form->SetWindowState(wsMaximized);
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->ClientWidth() > 741; })) << form->ClientWidth();
  EXPECT_EQ(form->ToolBar1->width(), form->ClientWidth());
  EXPECT_EQ(form->StatusBar1->width(), form->ClientWidth());
  EXPECT_EQ(form->StatusBar1->PanelRect(1).left(), 100);
  EXPECT_EQ(form->StatusBar1->PanelRect(2).left(), 700);
  EXPECT_EQ(form->TreeView1->width(), 204);
  EXPECT_EQ(form->Memo1->width(), form->ClientWidth() - 4 - 208);
  form->SetWindowState(wsNormal);
  EXPECT_TRUE(QTest::qWaitFor([&] { return form->ClientWidth() == 741; })) << form->ClientWidth();
  EXPECT_EQ(form->Memo1->width(), 529);
}

TEST_F(MainWindow, ExitEndsTheRun) {
  ShowAndWait();
  QTest::mouseClick(form->ToolButton5, Qt::LeftButton);
  EXPECT_TRUE(Application->Terminated());
}

}  // namespace
