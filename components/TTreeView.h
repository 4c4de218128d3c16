// A tree view over TTreeNodes, in the classic style: lines, expand buttons,
// lines at the root, 19 pixels of indent per level. Node texts cannot be
// edited; nodes are never sorted; selecting a node does not expand it.
// While the view does not have the focus its selection is not shown; while
// it has it, the current node's text has a dotted black focus rectangle. A
// node text that does not fit shows in a tooltip.
//
// Pictures: each time a node is painted, OnGetImageIndex(view, node) runs
// and the node is drawn with its ImageIndex, or with its SelectedIndex while
// it is the selected node.
//
// OnClick fires when a left-button press inside the view's client area is
// released inside it: on a node (which the press selected), on an expand
// button or on empty space (the selection stays). A double-click fires it
// once. Right clicks, the keyboard, and a press released outside the view
// fire nothing. Collapsing a node whose descendant is selected selects it.
// Exceptions from either handler go to the default error handler.
#ifndef HERBAL_COMPONENTS_TTREEVIEW_H_
#define HERBAL_COMPONENTS_TTREEVIEW_H_

#include <QTreeView>
#include <memory>

#include "components/TControl.h"
#include "components/TTreeNode.h"
#include "components/TTreeNodes.h"

class TImageList;

class TTreeView : public QTreeView, public TControl {
 public:
  explicit TTreeView(QWidget* parent);
  ~TTreeView() override;

  // The nodes; owned by the view.
  TTreeNodes* Items() const { return items_.get(); }
  // The selected node, or null.
  TTreeNode* Selected() const;
  // Selects `node` (null clears the selection); expands nothing.
  void SetSelected(TTreeNode* node);

  TImageList* Images() const { return images_; }
  // `images` must outlive the view's use of it (it is the form's).
  void SetImages(TImageList* images);
  int Indent() const { return indentation(); }
  void SetIndent(int indent) { setIndentation(indent); }
  bool HideSelection() const { return hide_selection_; }
  void SetHideSelection(bool hide);

  // Where `node` is drawn, in viewport coordinates (empty when not shown).
  QRect NodeRect(const TTreeNode* node) const;

  TNotifyEvent OnClick;
  TTVExpandedEvent OnGetImageIndex;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

 private:
  friend class TTreeNodes;
  friend class TTreeNode;
  class Model;
  class Delegate;

  void BeginInsertNode(TTreeNode* parent, int row);
  void EndInsertNode();
  void BeginResetNodes();
  void EndResetNodes();
  bool IsNodeExpanded(const TTreeNode* node) const;
  void SetNodeExpanded(const TTreeNode* node, bool expanded);

  std::unique_ptr<TTreeNodes> items_;
  Model* model_;
  Delegate* delegate_;
  TImageList* images_ = nullptr;
  bool hide_selection_ = true;
  bool left_pressed_ = false;
};

#endif  // HERBAL_COMPONENTS_TTREEVIEW_H_
