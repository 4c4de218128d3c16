#include "components/Accessibility.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QtTest/QTest>
#include <string>
#include <vector>

#include "components/QtText.h"
#include "components/TEdit.h"
#include "components/TForm.h"
#include "components/TStatusBar.h"
#include "components/TToolBar.h"
#include "components/TToolButton.h"
#include "components/TTreeView.h"
#include "components/testing/RecordingPresenter.h"

namespace {

std::vector<std::string> Names(QAccessibleInterface* iface) {
  std::vector<std::string> names;
  for (int i = 0; i < iface->childCount(); ++i) {
    QAccessibleInterface* child = iface->child(i);
    names.push_back(child != nullptr ? child->text(QAccessible::Name).toStdString() : "(null)");
    EXPECT_EQ(child != nullptr ? iface->indexOfChild(child) : i, i);
  }
  return names;
}

class Accessibility : public ComponentTest {
 protected:
  void SetUp() override {
    ComponentTest::SetUp();
    form = NewForm<TForm>(Application);
    form->SetBounds(0, 0, 300, 400);
    tree = new TTreeView(form.get());
    tree->SetBounds(0, 40, 250, 300);
    TTreeNodes* items = tree->Items();
    herbs = items->Add(nullptr, "Herbs");
    items->AddChild(herbs, "Ginseng");
    roots = items->AddChild(herbs, "Roots");
    items->AddChild(roots, "Angelica");
    items->Add(nullptr, "Empty");
    form->Show();
    tree->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  }
  void TearDown() override {
    form.reset();
    ComponentTest::TearDown();
  }
  QAccessibleInterface* Tree() { return QAccessible::queryAccessibleInterface(tree); }

  TFormPtr<TForm> form;
  TTreeView* tree = nullptr;
  TTreeNode* herbs = nullptr;
  TTreeNode* roots = nullptr;
};

// The tree exposes its root nodes (no header); a node's children are there
// only while it is expanded, with the node as their parent.
TEST_F(Accessibility, TreeNodesNestWhileExpandedWithoutTheHeader) {
  QAccessibleInterface* view = Tree();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->role(), QAccessible::Tree);
  EXPECT_EQ(Names(view), (std::vector<std::string>{"Herbs", "Empty"}));
  QAccessibleInterface* herbs_node = view->child(0);
  EXPECT_EQ(herbs_node->role(), QAccessible::TreeItem);
  EXPECT_TRUE(herbs_node->state().expandable);
  EXPECT_TRUE(herbs_node->state().collapsed);
  EXPECT_FALSE(herbs_node->state().expanded);
  EXPECT_EQ(herbs_node->childCount(), 0);
  EXPECT_FALSE(view->child(1)->state().expandable);

  herbs->SetExpanded(true);
  EXPECT_TRUE(herbs_node->state().expanded);
  EXPECT_FALSE(herbs_node->state().collapsed);
  EXPECT_EQ(Names(herbs_node), (std::vector<std::string>{"Ginseng", "Roots"}));
  QAccessibleInterface* roots_node = herbs_node->child(1);
  EXPECT_EQ(roots_node->parent(), herbs_node);
  EXPECT_EQ(roots_node->childCount(), 0);  // Roots itself is still collapsed
  EXPECT_EQ(view->child(0), herbs_node);   // one interface per node

  // Reloading the nodes leaves no interface pointing at a node that went.
  tree->Items()->Clear();
  EXPECT_FALSE(herbs_node->isValid());
  EXPECT_EQ(view->childCount(), 0);
}

// Hidden controls are not exposed; buttons are named without padding; the
// status bar is named by its panels' texts.
TEST_F(Accessibility, HiddenControlsGoAndNamesAreWhatTheScreenShows) {
  auto* toolbar = new TToolBar(form.get());
  toolbar->SetBounds(0, 0, 300, 38);
  auto* about = new TToolButton(toolbar);
  about->SetCaption("    About    ");
  auto* hidden = new TToolButton(toolbar);
  hidden->SetCaption("Hidden");
  hidden->SetVisible(false);
  auto* edit = new TEdit(toolbar);
  edit->SetVisible(false);
  auto* keyed = new TToolButton(toolbar);
  keyed->SetCaption(" E&xit && go ");
  toolbar->show();
  QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(toolbar);
  EXPECT_EQ(bar->role(), QAccessible::ToolBar);
  EXPECT_EQ(Names(bar), (std::vector<std::string>{"About", "Exit & go"}));

  auto* status = new TStatusBar(form.get());
  status->AddPanel();
  status->AddPanel()->Text = "Maker  Telephone";
  status->AddPanel()->Text = AnsiString(1, ' ');
  QAccessibleInterface* status_iface = QAccessible::queryAccessibleInterface(status);
  EXPECT_EQ(status_iface->role(), QAccessible::StatusBar);
  EXPECT_EQ(status_iface->text(QAccessible::Name).toStdString(), "Maker  Telephone");

  // A form that is not the main form is a dialog; the main form a frame.
  QAccessibleInterface* window = QAccessible::queryAccessibleInterface(form.get());
  EXPECT_EQ(window->role(), QAccessible::Dialog);
  Application->SetMainForm(form.get());
  EXPECT_EQ(window->role(), QAccessible::Border);
}

}  // namespace
