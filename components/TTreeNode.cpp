#include "components/TTreeNode.h"

#include "components/TTreeNodes.h"
#include "components/TTreeView.h"

TTreeNode::TTreeNode(TTreeNodes* owner, TTreeNode* parent, int index, AnsiString text)
    : owner_(owner), parent_(parent), index_(index), text_(std::move(text)) {}

int TTreeNode::Level() const {
  int level = 0;
  for (const TTreeNode* p = parent_; p != nullptr; p = p->parent_) ++level;
  return level;
}

bool TTreeNode::Expanded() const { return owner_->Owner()->IsNodeExpanded(this); }

void TTreeNode::SetExpanded(bool expanded) { owner_->Owner()->SetNodeExpanded(this, expanded); }

TTreeNode* TTreeNode::Item(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return children_[static_cast<size_t>(index)].get();
}
