#include "components/TTreeView.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QHelpEvent>
#include <QToolTip>
#include <QtTest/QTest>

#include "components/TForm.h"
#include "components/TImageList.h"
#include "components/testing/RecordingPresenter.h"

namespace {

// Two categories with herbs, one without, in a shown window.
class TreeView : public ComponentTest {
 protected:
  void SetUp() override {
    ComponentTest::SetUp();
    form = NewForm<TForm>(Application);
    form->SetBounds(0, 0, 300, 400);
    tree = new TTreeView(form.get());
    tree->SetBounds(0, 0, 250, 300);
    TTreeNodes* items = tree->Items();
    herbs = items->Add(nullptr, "Herbs");
    ginseng = items->AddChild(herbs, "Ginseng");
    items->AddChild(herbs, "Licorice");
    roots = items->Add(herbs, "Roots");
    items->AddChild(roots, "Angelica");
    items->Add(nullptr, "Empty");
    tree->OnClick = [this](TObject*) {
      clicks.push_back(tree->Selected() != nullptr ? tree->Selected()->Text() : "(none)");
    };
    form->Show();
    tree->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  }
  void TearDown() override {
    form.reset();
    ComponentTest::TearDown();
  }
  QPoint TextOf(const TTreeNode* node) const {
    return tree->NodeRect(node).topLeft() + QPoint(20, 5);
  }
  QPoint ButtonOf(const TTreeNode* node) const {
    return tree->NodeRect(node).topLeft() + QPoint(-tree->Indent() / 2, 5);
  }
  QWidget* viewport() const { return tree->viewport(); }

  TFormPtr<TForm> form;
  TTreeView* tree = nullptr;
  TTreeNode* herbs = nullptr;
  TTreeNode* ginseng = nullptr;
  TTreeNode* roots = nullptr;
  std::vector<AnsiString> clicks;
};

TEST_F(TreeView, NodesKnowTheirPlace) {
  TTreeNodes* items = tree->Items();
  EXPECT_EQ(items->Count(), 6);
  EXPECT_EQ(items->Item(1), ginseng);
  EXPECT_EQ(items->Item(5)->Text(), "Empty");
  EXPECT_EQ(items->Item(6), nullptr);
  EXPECT_EQ(ginseng->Parent(), herbs);
  EXPECT_EQ(ginseng->Level(), 1);
  EXPECT_EQ(herbs->Level(), 0);
  EXPECT_TRUE(herbs->HasChildren());
  EXPECT_FALSE(ginseng->HasChildren());
  EXPECT_EQ(herbs->Count(), 2);
  EXPECT_FALSE(herbs->Expanded());
  EXPECT_EQ(ginseng->ImageIndex(), 0);
  EXPECT_EQ(ginseng->SelectedIndex(), 0);
  EXPECT_EQ(tree->Selected(), nullptr);
  QAbstractItemModelTester tester(tree->model(),
                                  QAbstractItemModelTester::FailureReportingMode::Fatal);
  items->BeginUpdate();
  items->Clear();
  items->Add(nullptr, "Again");
  EXPECT_EQ(items->Count(), 1);
  items->EndUpdate();
  EXPECT_EQ(tree->model()->rowCount(), 1);
}

TEST_F(TreeView, LeftPressSelectsAndReleaseInsideClicks) {
  herbs->SetExpanded(true);
  QTest::mouseClick(viewport(), Qt::LeftButton, {}, TextOf(ginseng));
  EXPECT_EQ(clicks, std::vector<AnsiString>{"Ginseng"});
  EXPECT_FALSE(ginseng->Expanded());
  // Empty space keeps the selection and still clicks.
  QTest::mouseClick(viewport(), Qt::LeftButton, {}, QPoint(200, 280));
  EXPECT_EQ(clicks, (std::vector<AnsiString>{"Ginseng", "Ginseng"}));
  EXPECT_EQ(tree->Selected(), ginseng);
}

TEST_F(TreeView, SelectingDoesNotExpandButTheButtonTogglesAndClicks) {
  QTest::mouseClick(viewport(), Qt::LeftButton, {}, TextOf(roots));
  EXPECT_FALSE(roots->Expanded());
  QTest::mouseClick(viewport(), Qt::LeftButton, {}, ButtonOf(herbs));
  EXPECT_TRUE(herbs->Expanded());
  EXPECT_EQ(tree->Selected(), roots);
  EXPECT_EQ(clicks, (std::vector<AnsiString>{"Roots", "Roots"}));
}

TEST_F(TreeView, ReleaseOutsideRightClickAndKeyboardFireNothing) {
  herbs->SetExpanded(true);
  QTest::mousePress(viewport(), Qt::LeftButton, {}, TextOf(ginseng));
  QTest::mouseRelease(viewport(), Qt::LeftButton, {}, QPoint(260, 10));
  EXPECT_EQ(tree->Selected(), ginseng);  // the press selected it
  QTest::mouseClick(viewport(), Qt::RightButton, {}, TextOf(roots));
  EXPECT_EQ(tree->Selected(), ginseng);
  QTest::keyClick(tree, Qt::Key_Down);
  QTest::keyClick(tree, Qt::Key_End);
  EXPECT_NE(tree->Selected(), ginseng);
  EXPECT_TRUE(clicks.empty());
}

TEST_F(TreeView, ADoubleClickClicksOnce) {
  // What the platform delivers: press, release, double-click, release.
  const QPoint at = TextOf(roots);
  QTest::mousePress(viewport(), Qt::LeftButton, {}, at);
  QTest::mouseRelease(viewport(), Qt::LeftButton, {}, at);
  QMouseEvent second(QEvent::MouseButtonDblClick, at, viewport()->mapToGlobal(at), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport(), &second);
  QTest::mouseRelease(viewport(), Qt::LeftButton, {}, at);
  EXPECT_TRUE(roots->Expanded());  // the double-click toggles the node
  EXPECT_EQ(clicks, std::vector<AnsiString>{"Roots"});
}

TEST_F(TreeView, CollapsingMovesTheSelectionUpToTheCollapsedNode) {
  herbs->SetExpanded(true);
  tree->SetSelected(ginseng);
  herbs->SetExpanded(false);
  EXPECT_EQ(tree->Selected(), herbs);
}

TEST_F(TreeView, PicturesAreAskedEachTimeANodeIsPainted) {
  // Pictures 0, 1 and 2 are plain red, green and blue squares.
  TImageList images(form.get());
  for (const char* colour : {"#FF0000", "#00FF00", "#0000FF"}) {
    const std::string key = std::string("x c ") + colour;
    const char* const rows = "xxxxxxxxxxxxxxxx";
    const char* const square[] = {"16 16 1 1", key.c_str(), rows, rows, rows, rows,
                                  rows,        rows,        rows, rows, rows, rows,
                                  rows,        rows,        rows, rows, rows, rows};
    images.Add(square);
  }
  tree->SetImages(&images);
  auto drawn = [&](const TTreeNode* node) {
    const QImage shot = tree->viewport()->grab().toImage();
    const QRect r = tree->NodeRect(node);
    return shot.pixelColor(r.left() + 8 * shot.devicePixelRatio(),
                           (r.top() + r.height() / 2) * shot.devicePixelRatio());
  };
  std::vector<const TTreeNode*> asked;
  tree->OnGetImageIndex = [&](TObject* sender, TTreeNode* node) {
    EXPECT_EQ(sender, tree);
    asked.push_back(node);
    node->SetImageIndex(node->HasChildren() ? (node->Expanded() ? 1 : 0) : 2);
  };
  tree->viewport()->repaint();
  const size_t first = asked.size();
  EXPECT_GE(first, 3u);  // the three root nodes
  EXPECT_EQ(herbs->ImageIndex(), 0);
  herbs->SetExpanded(true);
  tree->viewport()->repaint();
  EXPECT_GT(asked.size(), first);
  EXPECT_EQ(herbs->ImageIndex(), 1);
  EXPECT_EQ(ginseng->ImageIndex(), 2);
  EXPECT_EQ(drawn(herbs), QColor(Qt::green));
  EXPECT_EQ(drawn(ginseng), QColor(Qt::blue));
  // The selected node shows its selected index, 0, whatever its kind.
  tree->SetSelected(ginseng);
  EXPECT_EQ(drawn(ginseng), QColor(Qt::red));
  tree->SetSelected(herbs);
  EXPECT_EQ(drawn(ginseng), QColor(Qt::blue));
  tree->SetImages(nullptr);
}

}  // namespace

namespace {

TEST_F(TreeView, HidesItsSelectionWithoutFocusAndShowsTextsThatDoNotFitInATooltip) {
  tree->SetSelected(roots);
  auto text_colour = [&] {
    const QImage shot = tree->viewport()->grab().toImage();
    const QRect r = tree->NodeRect(roots);
    return shot.pixelColor(r.left() + 2, r.top() + r.height() / 2);
  };
  ASSERT_TRUE(tree->hasFocus());
  EXPECT_EQ(text_colour(), tree->palette().color(QPalette::Active, QPalette::Highlight));
  // The focus rectangle: dotted black along the top of the highlighted text.
  auto focus_edge = [&] {
    const QImage shot = tree->viewport()->grab().toImage();
    const QRect r = tree->NodeRect(roots);
    QString dots;
    for (int x = r.left(); x < r.left() + 8; ++x) {
      const QColor c = shot.pixelColor(x, r.top() + 1);
      dots += c == Qt::black ? QLatin1Char('#') : QLatin1Char('.');
    }
    return dots;
  };
  EXPECT_EQ(focus_edge(), QStringLiteral("#.#.#.#."));
  tree->clearFocus();
  EXPECT_EQ(text_colour(), tree->palette().color(QPalette::Base));
  EXPECT_EQ(focus_edge(), QStringLiteral("........"));

  TTreeNode* wide = tree->Items()->Add(nullptr, AnsiString(80, 'w'));
  auto tip_at = [&](const TTreeNode* node) {
    const QPoint at = TextOf(node);
    QHelpEvent help(QEvent::ToolTip, at, viewport()->mapToGlobal(at));
    QApplication::sendEvent(viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
  };
  EXPECT_EQ(tip_at(wide), QString(80, QLatin1Char('w')));
  tip_at(roots);  // a text that fits: the tip goes away
  EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
}

}  // namespace
