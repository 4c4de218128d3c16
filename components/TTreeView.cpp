#include "components/TTreeView.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolTip>

#include "components/Accessibility.h"
#include "components/QtText.h"
#include "components/TApplication.h"
#include "components/TImageList.h"

namespace {

constexpr int kPictureSize = 16;
constexpr int kPictureGap = 2;
constexpr int kTextPadding = 2;

TTreeNode* NodeOf(const QModelIndex& index) {
  return index.isValid() ? static_cast<TTreeNode*>(index.internalPointer()) : nullptr;
}

}  // namespace

class TTreeView::Model : public QAbstractItemModel {
 public:
  explicit Model(TTreeView* view) : QAbstractItemModel(view), view_(view) {}

  QModelIndex IndexOf(const TTreeNode* node) const {
    return node != nullptr ? createIndex(node->Index(), 0, const_cast<TTreeNode*>(node))
                           : QModelIndex();
  }

  QModelIndex index(int row, int column, const QModelIndex& parent) const override {
    if (column != 0) return {};
    TTreeNode* p = NodeOf(parent);
    TTreeNode* node = p != nullptr ? p->Item(row) : view_->Items()->Root(row);
    return node != nullptr ? createIndex(row, 0, node) : QModelIndex();
  }
  QModelIndex parent(const QModelIndex& child) const override {
    TTreeNode* node = NodeOf(child);
    return node != nullptr ? IndexOf(node->Parent()) : QModelIndex();
  }
  int rowCount(const QModelIndex& parent) const override {
    if (parent.column() > 0) return 0;
    TTreeNode* p = NodeOf(parent);
    return p != nullptr ? p->Count() : view_->Items()->RootCount();
  }
  int columnCount(const QModelIndex&) const override { return 1; }
  QVariant data(const QModelIndex& index, int role) const override {
    TTreeNode* node = NodeOf(index);
    if (node == nullptr || role != Qt::DisplayRole) return {};
    return ToQString(node->Text());
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    // The header is hidden. Sizing the column from its text would measure
    // that text in bold, and load a bold face that is never drawn.
    if (role == Qt::SizeHintRole) return QSize(0, 0);
    return QAbstractItemModel::headerData(section, orientation, role);
  }
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
  }

  void BeginInsert(TTreeNode* parent, int row) { beginInsertRows(IndexOf(parent), row, row); }
  void EndInsert() { endInsertRows(); }
  void BeginReset() { beginResetModel(); }
  void EndReset() { endResetModel(); }

 private:
  TTreeView* view_;
};

// Draws a node the classic way: its picture, then its text, only the text
// highlighted when selected.
class TTreeView::Delegate : public QStyledItemDelegate {
 public:
  explicit Delegate(TTreeView* view) : QStyledItemDelegate(view), view_(view) {}

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QFontMetrics metrics(option.font);
    const QString text = index.data(Qt::DisplayRole).toString();
    // The classic row: the character height and a little room, at least
    // the picture's height (CJK faces report a tall line height).
    const int height = std::max(kPictureSize, QFontInfo(option.font).pixelSize() + 3) + 1;
    return QSize(PictureWidth() + metrics.horizontalAdvance(text) + 2 * kTextPadding + 1, height);
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    TTreeNode* node = NodeOf(index);
    if (node == nullptr) return;
    // The picture follows the node's state at the moment it is drawn.
    DispatchEvent(view_->OnGetImageIndex, static_cast<TObject*>(view_), node);
    const bool selected = view_->selectionModel()->isSelected(index);
    const bool show_selection = selected && (!view_->HideSelection() || view_->hasFocus());
    const QRect r = option.rect;
    int x = r.left();
    if (TImageList* images = view_->Images()) {
      const QIcon icon = images->Icon(selected ? node->SelectedIndex() : node->ImageIndex());
      const QRect picture(x, r.top() + (r.height() - kPictureSize) / 2, kPictureSize, kPictureSize);
      icon.paint(painter, picture);
      x += kPictureSize + kPictureGap;
    }
    const QString text = index.data(Qt::DisplayRole).toString();
    const QFontMetrics metrics(option.font);
    const QRect text_rect(x, r.top() + 1, metrics.horizontalAdvance(text) + 2 * kTextPadding,
                          r.height() - 2);
    const QPalette& palette = option.palette;
    if (show_selection)
      painter->fillRect(text_rect, palette.color(QPalette::Active, QPalette::Highlight));
    painter->setFont(option.font);
    painter->setPen(palette.color(QPalette::Active,
                                  show_selection ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(text_rect.adjusted(kTextPadding, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                      text);
    if (view_->hasFocus() && view_->currentIndex() == index) DrawFocusRect(painter, text_rect);
  }

  int PictureWidth() const { return view_->Images() != nullptr ? kPictureSize + kPictureGap : 0; }

 private:
  // The classic focus rectangle: a dotted black line just inside `r`,
  // every other pixel set, starting at its top left corner.
  static void DrawFocusRect(QPainter* painter, const QRect& r) {
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(QBrush(Qt::black, Qt::Dense4Pattern));
    painter->setBrushOrigin(r.left() + 1, r.top());  // the pattern's first dot is clear
    painter->drawRect(r.left(), r.top(), r.width(), 1);
    painter->drawRect(r.left(), r.bottom(), r.width(), 1);
    painter->drawRect(r.left(), r.top() + 1, 1, r.height() - 2);
    painter->drawRect(r.right(), r.top() + 1, 1, r.height() - 2);
    painter->restore();
  }

  TTreeView* view_;
};

TTreeView::TTreeView(QWidget* parent)
    : QTreeView(parent),
      TControl(this),
      items_(std::make_unique<TTreeNodes>(this)),
      model_(new Model(this)),
      delegate_(new Delegate(this)) {
  setModel(model_);
  setItemDelegate(delegate_);
  setHeaderHidden(true);
  header()->setStretchLastSection(false);
  header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  setIndentation(19);
  setRootIsDecorated(true);
  setItemsExpandable(true);
  setExpandsOnDoubleClick(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSortingEnabled(false);
  setUniformRowHeights(true);
  setAnimated(false);
  setAutoExpandDelay(-1);
  setDragEnabled(false);
  // Collapsing a node hides its descendants; the selection moves up to it,
  // as in the classic tree view.
  QObject::connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& collapsed) {
    for (QModelIndex i = currentIndex(); i.isValid(); i = i.parent()) {
      if (i.parent() == collapsed) {
        setCurrentIndex(collapsed);
        break;
      }
    }
  });
  // A screen reader learns that a node opened or closed (its children
  // appear or go with it).
  QObject::connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) {
    NotifyTreeNodeEvent(this, index, QAccessible::StateChanged);
  });
  QObject::connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
    NotifyTreeNodeEvent(this, index, QAccessible::StateChanged);
  });
}

// QTreeView's own versions would report these moves to assistive technology
// by Qt's numbering of the view's accessible children, which counts the
// header; the view's accessible tree (Accessibility.h) has no header and
// nests the nodes, so the moves are reported by node here. Otherwise they
// do what QTreeView's do: repaint the rows involved.
void TTreeView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  if (previous.isValid()) viewport()->update(visualRect(previous));
  if (current.isValid()) viewport()->update(visualRect(current));
  if (current.isValid() && hasFocus()) NotifyTreeNodeEvent(this, current, QAccessible::Focus);
  QAbstractItemView::currentChanged(current, previous);
}

void TTreeView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
  QAbstractItemView::selectionChanged(selected, deselected);
  NotifyTreeNodeEvent(this, selected.indexes().value(0), QAccessible::SelectionAdd);
  NotifyTreeNodeEvent(this, deselected.indexes().value(0), QAccessible::SelectionRemove);
}

TTreeView::~TTreeView() {
  // The view lets go of the model before the nodes it points to go.
  setModel(nullptr);
}

TTreeNode* TTreeView::Selected() const {
  const QModelIndexList selected = selectionModel()->selectedIndexes();
  return selected.isEmpty() ? nullptr : NodeOf(selected.first());
}

void TTreeView::SetSelected(TTreeNode* node) {
  if (node == nullptr) {
    clearSelection();
    return;
  }
  setCurrentIndex(model_->IndexOf(node));
}

void TTreeView::SetImages(TImageList* images) {
  images_ = images;
  viewport()->update();
}

void TTreeView::SetHideSelection(bool hide) {
  hide_selection_ = hide;
  viewport()->update();
}

QRect TTreeView::NodeRect(const TTreeNode* node) const { return visualRect(model_->IndexOf(node)); }

void TTreeView::BeginInsertNode(TTreeNode* parent, int row) { model_->BeginInsert(parent, row); }
void TTreeView::EndInsertNode() { model_->EndInsert(); }
void TTreeView::BeginResetNodes() { model_->BeginReset(); }
void TTreeView::EndResetNodes() { model_->EndReset(); }

bool TTreeView::IsNodeExpanded(const TTreeNode* node) const {
  return isExpanded(model_->IndexOf(node));
}

void TTreeView::SetNodeExpanded(const TTreeNode* node, bool expanded) {
  setExpanded(model_->IndexOf(node), expanded);
}

void TTreeView::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  if (event->button() != Qt::LeftButton) {
    // A right or middle press selects nothing.
    event->accept();
    return;
  }
  left_pressed_ = true;
  const QPoint pos = event->position().toPoint();
  const QModelIndex index = indexAt(pos);
  TTreeNode* node = NodeOf(index);
  bool pass_on = false;
  if (node != nullptr) {
    const QRect r = visualRect(index);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const bool on_node =
        pos.x() >= r.left() && pos.x() < r.left() + delegate_->sizeHint(option, index).width();
    const bool on_button =
        node->HasChildren() && pos.x() < r.left() && pos.x() >= r.left() - indentation();
    // The press selects only on the node's picture or text; on its expand
    // button it toggles the node; elsewhere the selection stays.
    pass_on = on_node || on_button;
  }
  if (pass_on) {
    QTreeView::mousePressEvent(event);
  } else {
    event->accept();
  }
}

void TTreeView::mouseMoveEvent(QMouseEvent* event) {
  // Dragging with the button down neither selects nor drags nodes.
  if (event->buttons() != Qt::NoButton) {
    event->accept();
    return;
  }
  QTreeView::mouseMoveEvent(event);
}

void TTreeView::mouseReleaseEvent(QMouseEvent* event) {
  const bool click = event->button() == Qt::LeftButton && left_pressed_ &&
                     viewport()->rect().contains(event->position().toPoint());
  if (event->button() == Qt::LeftButton) left_pressed_ = false;
  QTreeView::mouseReleaseEvent(event);
  if (click) DispatchEvent(OnClick, static_cast<TObject*>(this));
}

void TTreeView::mouseDoubleClickEvent(QMouseEvent* event) {
  QTreeView::mouseDoubleClickEvent(event);
  // The second press of a double-click is no click of its own.
  if (event->button() == Qt::LeftButton) left_pressed_ = false;
}

bool TTreeView::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    if (index.isValid()) {
      QStyleOptionViewItem option;
      initViewItemOption(&option);
      const QRect r = visualRect(index);
      const int right = r.left() + delegate_->sizeHint(option, index).width();
      if (right > viewport()->width() || r.left() < 0) {
        QToolTip::showText(help->globalPos(), index.data(Qt::DisplayRole).toString(), viewport(),
                           r);
        return true;
      }
    }
    QToolTip::hideText();
    event->ignore();
    return true;
  }
  return QTreeView::viewportEvent(event);
}
