// The nodes of one tree view, an ordered forest. Nodes are appended, never
// sorted; Clear removes them all. While BeginUpdate calls outnumber
// EndUpdate calls the view is not repainted; the last EndUpdate shows the
// new nodes. New nodes are collapsed, with image and selected index 0.
#ifndef HERBAL_COMPONENTS_TTREENODES_H_
#define HERBAL_COMPONENTS_TTREENODES_H_

#include <memory>
#include <vector>

#include "common/SysUtils.h"
#include "components/TTreeNode.h"

class TTreeView;

class TTreeNodes {
 public:
  explicit TTreeNodes(TTreeView* view) : view_(view) {}
  TTreeNodes(const TTreeNodes&) = delete;
  TTreeNodes& operator=(const TTreeNodes&) = delete;

  // The number of nodes at every level.
  int Count() const { return count_; }
  // The node at `index` counting every node in display order (a node, then
  // its children); null when out of range.
  TTreeNode* Item(int index) const;
  TTreeNode* GetFirstNode() const { return roots_.empty() ? nullptr : roots_.front().get(); }
  int RootCount() const { return static_cast<int>(roots_.size()); }
  TTreeNode* Root(int index) const;

  // Appends a node as the last sibling of `sibling` (the last root node when
  // `sibling` is null or a root node) and returns it.
  TTreeNode* Add(TTreeNode* sibling, const AnsiString& text);
  // Appends a node as the last child of `parent` (the last root node when
  // `parent` is null) and returns it.
  TTreeNode* AddChild(TTreeNode* parent, const AnsiString& text);
  void Clear();

  void BeginUpdate();
  void EndUpdate();

  TTreeView* Owner() const { return view_; }

 private:
  TTreeView* view_;
  std::vector<std::unique_ptr<TTreeNode>> roots_;
  int count_ = 0;
  int update_count_ = 0;
};

#endif  // HERBAL_COMPONENTS_TTREENODES_H_
