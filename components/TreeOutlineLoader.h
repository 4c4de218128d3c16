// The tree view's loading from an outline text: one line per node, its level
// given by the TABs and blanks it starts with.
//
// Lines end at CR, LF or CR LF; a NUL ends the text, and nothing after it is
// read. LF CR ends one line and then an empty one; a last line without a line
// end is still a line. Each node goes relative to the node placed before it:
// the first node is a root whatever its level; the same level makes a
// sibling, one more a child, a lower level a sibling of the ancestor at that
// level; a level more than one above the previous node's level stops the
// load with ETreeViewError "Invalid level (%d) for item "%s"" (the line's level
// and its node text), and the nodes placed before that line stay.
#ifndef HERBAL_COMPONENTS_TREEOUTLINELOADER_H_
#define HERBAL_COMPONENTS_TREEOUTLINELOADER_H_

#include <optional>
#include <string_view>
#include <vector>

#include "common/SysUtils.h"

class TTreeNodes;

class ETreeViewError : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const override { return "ETreeViewError"; }
};

// Where the nodes of an outline go, computed without a tree.
struct OutlinePlan {
  struct Node {
    int parent;  // index of the parent in `nodes`, or -1 for a root node
    AnsiString text;
  };
  std::vector<Node> nodes;          // in line order; parents come first
  std::optional<AnsiString> error;  // the level error that stopped the load
};
OutlinePlan PlanOutline(std::string_view text);

// Replaces every node of a tree view (its `nodes`) by the nodes of `text`,
// with repainting suspended until the end (resumed, and the tree repainted,
// also when the load stops). New nodes are collapsed, with image index 0 and
// selected-image index 0; no node is selected. Throws ETreeViewError with the
// level error after placing the nodes before the failing line.
void LoadTreeFromOutline(TTreeNodes& nodes, std::string_view text);

#endif  // HERBAL_COMPONENTS_TREEOUTLINELOADER_H_
