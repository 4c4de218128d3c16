// Toolbar, panel, splitter and status bar: placement and sizes.
#include <gtest/gtest.h>

#include <QtTest/QTest>

#include "components/TBitBtn.h"
#include "components/TEdit.h"
#include "components/TForm.h"
#include "components/TPanel.h"
#include "components/TRzSplitter.h"
#include "components/TStatusBar.h"
#include "components/TToolBar.h"
#include "components/TToolButton.h"
#include "components/testing/RecordingPresenter.h"

namespace {

using Controls = ComponentTest;

TEST_F(Controls, ToolbarFlowsVisibleControlsAndHiddenOnesTakeNoRoom) {
  TFormPtr<TForm> form = NewForm<TForm>(Application);
  auto* bar = new TToolBar(form.get());
  bar->SetBounds(0, 0, 400, 38);
  bar->SetButtonSize(73, 36);
  auto* first = new TToolButton(bar);
  auto* hidden = new TToolButton(bar);
  hidden->SetVisible(false);
  auto* sized = new TToolButton(bar);
  sized->SetCaption("    About    ");
  sized->SetAutoSize(true);
  auto* edit = new TEdit(bar);
  edit->SetBounds(0, 0, 66, 36);
  auto* last = new TToolButton(bar);
  edit->SetVisible(false);
  form->Show();
  EXPECT_EQ(first->geometry(), QRect(0, 2, 73, 36));
  EXPECT_EQ(sized->x(), 73);
  EXPECT_NE(sized->width(), 73);
  EXPECT_EQ(last->x(), 73 + sized->width());
  EXPECT_EQ(first->focusPolicy(), Qt::NoFocus);
  int clicks = 0;
  hidden->OnClick = [&](TObject*) { ++clicks; };
  hidden->Click();
  EXPECT_EQ(clicks, 1);
  // From code the error reaches the caller; from the user, the error box.
  hidden->OnClick = [](TObject*) { throw Exception("failed"); };
  EXPECT_THROW(hidden->Click(), Exception);
  first->OnClick = hidden->OnClick;
  QTest::mouseClick(first, Qt::LeftButton);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "failed.");
}

TEST_F(Controls, AFocusedBitBtnClicksOnEnterAndSpaceOnly) {
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int clicks;
  };
  const Case cases[] = {
      {Qt::Key_Return, Qt::NoModifier, 1},  {Qt::Key_Enter, Qt::KeypadModifier, 1},
      {Qt::Key_Space, Qt::NoModifier, 1},   {Qt::Key_Escape, Qt::NoModifier, 0},
      {Qt::Key_A, Qt::NoModifier, 0},       {Qt::Key_Return, Qt::ControlModifier, 0},
      {Qt::Key_Return, Qt::AltModifier, 0},
  };
  TFormPtr<TForm> form = NewForm<TForm>(Application);
  auto* button = new TBitBtn(form.get());
  button->SetBounds(10, 10, 75, 25);
  int clicks = 0;
  button->OnClick = [&](TObject*) { ++clicks; };
  form->Show();
  button->setFocus();
  for (const Case& c : cases) {
    clicks = 0;
    QTest::keyClick(button, c.key, c.modifiers);
    EXPECT_EQ(clicks, c.clicks) << c.key << " " << c.modifiers;
  }
  EXPECT_FALSE(button->isDefault());
  EXPECT_FALSE(button->autoDefault());
}

TEST_F(Controls, SplitterLeftPaneKeepsItsWidthAndTheBarDrags) {
  TFormPtr<TForm> form = NewForm<TForm>(Application);
  form->SetBounds(0, 0, 749, 546);
  auto* panel = new TPanel(form.get());
  panel->SetBevelOuter(bvRaised);
  panel->SetBevelInner(bvLowered);
  panel->SetAlign(alClient);
  auto* splitter = new TRzSplitter(panel);
  splitter->SetPosition(204);
  splitter->SetAlign(alClient);
  form->Show();
  EXPECT_EQ(splitter->geometry(), QRect(2, 2, 737, 515));
  EXPECT_EQ(splitter->UpperLeft()->width(), 204);
  EXPECT_EQ(splitter->LowerRight()->width(), 529);
  form->resize(1000, 519);
  splitter->resize(996, 515);
  EXPECT_EQ(splitter->UpperLeft()->width(), 204);
  EXPECT_EQ(splitter->LowerRight()->width(), 996 - 208);
  QWidget* bar = splitter->Bar();
  QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(1, 100));
  QMouseEvent move(QEvent::MouseMove, QPointF(-99, 100), bar->mapToGlobal(QPointF(-99, 100)),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(bar, &move);
  QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(-99, 100));
  EXPECT_EQ(splitter->Position(), 104);
  EXPECT_EQ(splitter->UpperLeft()->width(), 104);
  splitter->SetPosition(-20);  // no minimum, but the bar stays inside
  EXPECT_EQ(splitter->UpperLeft()->width(), 0);
}

TEST_F(Controls, StatusBarPanelsHaveFixedWidthsAndTheLastReachesTheEdge) {
  TFormPtr<TForm> form = NewForm<TForm>(Application);
  auto* bar = new TStatusBar(form.get());
  bar->SetBounds(0, 0, 1000, 19);
  for (int width : {100, 600, 100}) bar->AddPanel()->Width = width;
  EXPECT_EQ(bar->PanelRect(0).left(), 0);
  EXPECT_EQ(bar->PanelRect(1).left(), 100);
  EXPECT_EQ(bar->PanelRect(1).width() + 2, 600);
  EXPECT_EQ(bar->PanelRect(2).right(), 999);
  EXPECT_FALSE(bar->SizeGrip());
}

}  // namespace
