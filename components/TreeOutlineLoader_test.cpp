#include "components/TreeOutlineLoader.h"

#include <gtest/gtest.h>

namespace {

// The plan as "depth:text" items joined by "|", the depth counted from the
// parents, so that a test reads like the outline it expects.
std::string Render(const OutlinePlan& plan) {
  std::string out;
  std::vector<int> depth;
  for (const auto& node : plan.nodes) {
    depth.push_back(node.parent < 0 ? 0 : depth[static_cast<size_t>(node.parent)] + 1);
    if (!out.empty()) out += "|";
    out += std::to_string(depth.back()) + ":" + node.text;
  }
  return out;
}

TEST(PlanOutlineTest, PlacesNodesByLevel) {
  struct Case {
    std::string text, nodes;
  };
  const Case cases[] = {
      {"", ""},
      {"A\r\n\tx\r\n\ty\r\nB\r\n", "0:A|1:x|1:y|0:B"},
      {"A\r\n", "0:A"},                         // a final line end makes no empty line
      {"A", "0:A"},                             // a last line without a line end
      {"A\rB\nC\r\nD", "0:A|0:B|0:C|0:D"},      // CR, LF and CR LF each end a line
      {"A\n\rB", "0:A|0:|0:B"},                 // LF CR: a line end, then an empty line
      {"A\r\n\r\nB", "0:A|0:|0:B"},             // an empty line is a root with no text
      {"\t\tA\r\n\tB\r\n", "0:A|1:B"},          // a first line above level 0 is a root
      {"A\n\tB\n \t", "0:A|1:B|2:"},            // TABs and blanks mix; blank text
      {"A\n\tB\n\t\tC\nD", "0:A|1:B|2:C|0:D"},  // drop by two
      {"A\n\tB\n\t\tC\n\tD\n\t\tE", "0:A|1:B|2:C|1:D|2:E"},
      {"A\n\tb \n", "0:A|1:b "},                   // blanks at the end remain
      {std::string("A\n\tB\0\nC", 7), "0:A|1:B"},  // NUL ends the text
      {std::string("\0A", 2), ""},
  };
  for (const Case& c : cases) {
    OutlinePlan plan = PlanOutline(c.text);
    EXPECT_EQ(Render(plan), c.nodes) << c.text;
    EXPECT_FALSE(plan.error) << c.text;
  }
}

TEST(PlanOutlineTest, LevelJumpOfTwoStopsWithTheNodesBeforeIt) {
  OutlinePlan plan = PlanOutline("A\r\n\tx\r\nB\r\n\t\t y z \r\nC\r\n");
  EXPECT_EQ(Render(plan), "0:A|1:x|0:B");
  ASSERT_TRUE(plan.error);
  EXPECT_EQ(*plan.error, "Invalid level (3) for item \"y z \"");
}

}  // namespace

// The loader on a real tree view (Qt, offscreen).
#include <QAbstractItemModel>
#include <QApplication>

#include "components/TTreeView.h"

namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "tree_outline_loader_test";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

TEST(LoadTreeFromOutlineTest, ReplacesAllNodesAndShowsThem) {
  App();
  TTreeView view(nullptr);
  view.Items()->AddChild(nullptr, "old");
  LoadTreeFromOutline(*view.Items(), "A\r\n\tx\r\n\ty\r\nB\r\n");
  EXPECT_EQ(view.Items()->Count(), 4);
  ASSERT_EQ(view.Items()->RootCount(), 2);
  TTreeNode* a = view.Items()->Root(0);
  EXPECT_EQ(a->Text(), "A");
  EXPECT_EQ(a->Count(), 2);
  EXPECT_FALSE(a->Expanded());
  EXPECT_EQ(a->ImageIndex(), 0);
  EXPECT_EQ(a->SelectedIndex(), 0);
  EXPECT_EQ(view.Selected(), nullptr);
  EXPECT_EQ(view.model()->rowCount(), 2);  // the view sees the new nodes

  LoadTreeFromOutline(*view.Items(), "");
  EXPECT_EQ(view.Items()->Count(), 0);
  EXPECT_EQ(view.model()->rowCount(), 0);
}

TEST(LoadTreeFromOutlineTest, LevelErrorKeepsTheNodesBeforeItAndResumesRepainting) {
  App();
  TTreeView view(nullptr);
  try {
    LoadTreeFromOutline(*view.Items(), "A\r\n\tx\r\n\t\t\ty\r\nB\r\n");
    FAIL();
  } catch (const ETreeViewError& e) {
    EXPECT_EQ(e.Message, "Invalid level (3) for item \"y\"");
  }
  EXPECT_EQ(view.Items()->Count(), 2);
  EXPECT_EQ(view.model()->rowCount(), 1);
  // Updates are no longer suspended: a node added now reaches the view.
  view.Items()->AddChild(nullptr, "C");
  EXPECT_EQ(view.model()->rowCount(), 2);
}

}  // namespace
