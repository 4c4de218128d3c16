#include "components/TTreeNodes.h"

#include "components/TTreeView.h"

namespace {

// The node `*steps` places into the display order starting at `node`, or
// null when the subtree is shorter (then `*steps` has been counted down by
// its size).
TTreeNode* Walk(TTreeNode* node, int* steps) {
  if ((*steps)-- == 0) return node;
  for (int i = 0; i < node->Count(); ++i) {
    if (TTreeNode* found = Walk(node->Item(i), steps)) return found;
  }
  return nullptr;
}

}  // namespace

TTreeNode* TTreeNodes::Item(int index) const {
  if (index < 0 || index >= count_) return nullptr;
  int steps = index;
  for (const auto& root : roots_) {
    if (TTreeNode* found = Walk(root.get(), &steps)) return found;
  }
  return nullptr;
}

TTreeNode* TTreeNodes::Root(int index) const {
  if (index < 0 || index >= RootCount()) return nullptr;
  return roots_[static_cast<size_t>(index)].get();
}

TTreeNode* TTreeNodes::Add(TTreeNode* sibling, const AnsiString& text) {
  return AddChild(sibling != nullptr ? sibling->Parent() : nullptr, text);
}

TTreeNode* TTreeNodes::AddChild(TTreeNode* parent, const AnsiString& text) {
  auto& siblings = parent != nullptr ? parent->children_ : roots_;
  const int row = static_cast<int>(siblings.size());
  const bool notify = update_count_ == 0;
  if (notify) view_->BeginInsertNode(parent, row);
  siblings.push_back(std::unique_ptr<TTreeNode>(new TTreeNode(this, parent, row, text)));
  ++count_;
  if (notify) view_->EndInsertNode();
  return siblings.back().get();
}

void TTreeNodes::Clear() {
  const bool notify = update_count_ == 0;
  if (notify) view_->BeginResetNodes();
  roots_.clear();
  count_ = 0;
  if (notify) view_->EndResetNodes();
}

void TTreeNodes::BeginUpdate() {
  if (update_count_++ == 0) view_->BeginResetNodes();
}

void TTreeNodes::EndUpdate() {
  if (update_count_ == 0) return;
  if (--update_count_ == 0) view_->EndResetNodes();
}
