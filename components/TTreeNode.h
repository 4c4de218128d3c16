// One node of a tree view: its text, its place in the tree and the indices
// of its pictures. Nodes are created and destroyed only by their TTreeNodes
// (Add, AddChild, Clear); a node pointer is valid until the next Clear.
#ifndef HERBAL_COMPONENTS_TTREENODE_H_
#define HERBAL_COMPONENTS_TTREENODE_H_

#include <memory>
#include <vector>

#include "common/SysUtils.h"

class TTreeNodes;

class TTreeNode {
 public:
  TTreeNode(const TTreeNode&) = delete;
  TTreeNode& operator=(const TTreeNode&) = delete;

  const AnsiString& Text() const { return text_; }
  // The parent node; null for a root node.
  TTreeNode* Parent() const { return parent_; }
  // 0 for a root node, else the parent's level + 1.
  int Level() const;
  bool HasChildren() const { return !children_.empty(); }
  // Whether the tree shows the node's children; false for a new node.
  bool Expanded() const;
  void SetExpanded(bool expanded);
  // The number of direct children, and the child at `index` (null when out
  // of range).
  int Count() const { return static_cast<int>(children_.size()); }
  TTreeNode* Item(int index) const;
  // The node's position among its siblings.
  int Index() const { return index_; }
  TTreeNodes* Owner() const { return owner_; }

  // Pictures, by index into the tree's image list; 0 for a new node. The
  // selected node is drawn with SelectedIndex.
  int ImageIndex() const { return image_index_; }
  void SetImageIndex(int index) { image_index_ = index; }
  int SelectedIndex() const { return selected_index_; }
  void SetSelectedIndex(int index) { selected_index_ = index; }

 private:
  friend class TTreeNodes;
  TTreeNode(TTreeNodes* owner, TTreeNode* parent, int index, AnsiString text);

  TTreeNodes* owner_;
  TTreeNode* parent_;
  int index_;
  AnsiString text_;
  int image_index_ = 0;
  int selected_index_ = 0;
  std::vector<std::unique_ptr<TTreeNode>> children_;
};

#endif  // HERBAL_COMPONENTS_TTREENODE_H_
