#include "components/Accessibility.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <utility>
#include <vector>

#include "components/QtText.h"
#include "components/TApplication.h"
#include "components/TBitBtn.h"
#include "components/TForm.h"
#include "components/TPanel.h"
#include "components/TRzSplitter.h"
#include "components/TStatusBar.h"
#include "components/TToolBar.h"
#include "components/TToolButton.h"
#include "components/TTreeView.h"

namespace {

// The child widgets that are on screen when their window is: not hidden,
// not windows of their own.
QList<QWidget*> ShownChildren(const QWidget* widget) {
  QList<QWidget*> result;
  for (QObject* object : widget->children()) {
    auto* child = qobject_cast<QWidget*>(object);
    if (child != nullptr && !child->isWindow() && child->isVisibleTo(widget)) result.append(child);
  }
  return result;
}

// A container that exposes only its shown children.
class ContainerAccessible : public QAccessibleWidget {
 public:
  ContainerAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

  int childCount() const override { return static_cast<int>(ShownChildren(widget()).size()); }
  QAccessibleInterface* child(int index) const override {
    const QList<QWidget*> children = ShownChildren(widget());
    if (index < 0 || index >= children.size()) return nullptr;
    return QAccessible::queryAccessibleInterface(children.at(index));
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (child == nullptr) return -1;
    return static_cast<int>(
        ShownChildren(widget()).indexOf(qobject_cast<QWidget*>(child->object())));
  }
};

// The main form is the program's frame; every other form is a dialog.
class FormAccessible : public ContainerAccessible {
 public:
  explicit FormAccessible(TForm* form) : ContainerAccessible(form, QAccessible::Dialog) {}

  QAccessible::Role role() const override {
    // Qt's AT-SPI bridge reports the Border role as a frame (its Window
    // role would be a plain window, which screen readers do not announce
    // as the program's window).
    return IsMainForm() ? QAccessible::Border : QAccessible::Dialog;
  }
  QAccessible::State state() const override {
    QAccessible::State state = ContainerAccessible::state();
    if (!IsMainForm() && widget()->isModal()) state.modal = true;
    return state;
  }

 private:
  bool IsMainForm() const { return Application != nullptr && Application->MainForm() == widget(); }
};

class StatusBarAccessible : public QAccessibleWidget {
 public:
  explicit StatusBarAccessible(TStatusBar* bar)
      : QAccessibleWidget(bar, QAccessible::StatusBar), bar_(bar) {}

  QString text(QAccessible::Text kind) const override {
    if (kind != QAccessible::Name || !widget()->accessibleName().isEmpty())
      return QAccessibleWidget::text(kind);
    QStringList texts;
    for (int i = 0; i < bar_->PanelCount(); ++i) {
      const QString text = ToQString(bar_->Panel(i)->Text).trimmed();
      if (!text.isEmpty()) texts.append(text);
    }
    return texts.join(QStringLiteral("  "));
  }

 private:
  TStatusBar* bar_;
};

// A button. Its press action clicks it once the request has been answered:
// a click that opens a modal dialog would otherwise keep the screen reader
// waiting for the answer until the dialog closes.
class ButtonAccessible : public QAccessibleWidget {
 public:
  explicit ButtonAccessible(QAbstractButton* button)
      : QAccessibleWidget(button, QAccessible::PushButton) {}

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    if (Button()->isDown()) state.pressed = true;
    return state;
  }
  QStringList actionNames() const override {
    return QStringList{pressAction()} + QAccessibleWidget::actionNames();
  }
  void doAction(const QString& action) override {
    if (action != pressAction()) {
      QAccessibleWidget::doAction(action);
      return;
    }
    if (!Button()->isEnabled() || !Button()->isVisible()) return;
    QPointer<QAbstractButton> button = Button();
    QTimer::singleShot(0, button, [button] {
      if (!button.isNull()) button->click();
    });
  }

 private:
  QAbstractButton* Button() const { return static_cast<QAbstractButton*>(widget()); }
};

class TreeViewAccessible;

// One node of a tree view. It names its node by index, which becomes
// invalid when the node goes.
class TreeNodeAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  TreeNodeAccessible(TTreeView* view, const QModelIndex& index) : view_(view), index_(index) {}

  bool isValid() const override {
    return !view_.isNull() && index_.isValid() && index_.model() == view_->model();
  }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override {
    return view_.isNull() ? nullptr : view_->window()->windowHandle();
  }
  QList<std::pair<QAccessibleInterface*, QAccessible::Relation>> relations(
      QAccessible::Relation) const override {
    return {};
  }
  QAccessibleInterface* focusChild() const override { return nullptr; }
  QAccessibleInterface* childAt(int x, int y) const override;
  QAccessibleInterface* parent() const override;
  QAccessibleInterface* child(int index) const override;
  int childCount() const override {
    if (!isValid() || !view_->isExpanded(index_)) return 0;
    return view_->model()->rowCount(index_);
  }
  int indexOfChild(const QAccessibleInterface* child) const override;
  QString text(QAccessible::Text kind) const override {
    if (!isValid() || kind != QAccessible::Name) return {};
    return index_.data(Qt::DisplayRole).toString();
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!isValid()) return {};
    const QRect r = view_->visualRect(index_);
    if (r.isEmpty()) return {};
    return QRect(view_->viewport()->mapToGlobal(r.topLeft()), r.size());
  }
  QAccessible::Role role() const override { return QAccessible::TreeItem; }
  QAccessible::State state() const override {
    QAccessible::State state;
    if (!isValid()) {
      state.invalid = true;
      return state;
    }
    state.selectable = true;
    state.focusable = true;
    state.readOnly = true;
    if (view_->selectionModel()->isSelected(index_)) state.selected = true;
    if (view_->hasFocus() && view_->currentIndex() == index_) state.focused = true;
    if (view_->model()->hasChildren(index_)) {
      state.expandable = true;
      if (view_->isExpanded(index_))
        state.expanded = true;
      else
        state.collapsed = true;
    }
    const QRect r = view_->visualRect(index_);
    if (r.isEmpty() || !view_->viewport()->rect().intersects(r)) state.invisible = true;
    if (!view_->isVisible()) state.invisible = true;
    if (!view_->isEnabled()) state.disabled = true;
    return state;
  }

  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                : nullptr;
  }
  // An expandable node opens and closes by its toggle action, as by its
  // expand button.
  QStringList actionNames() const override {
    if (!isValid() || !view_->model()->hasChildren(index_)) return {};
    return {toggleAction()};
  }
  void doAction(const QString& action) override {
    if (action == toggleAction() && !actionNames().isEmpty())
      view_->setExpanded(index_, !view_->isExpanded(index_));
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

  const QPersistentModelIndex& Index() const { return index_; }

 private:
  TreeViewAccessible* Tree() const;

  QPointer<TTreeView> view_;
  QPersistentModelIndex index_;
};

// The tree view: its root nodes are its children, without the header.
class TreeViewAccessible : public QAccessibleWidget {
 public:
  explicit TreeViewAccessible(TTreeView* view) : QAccessibleWidget(view, QAccessible::Tree) {}
  ~TreeViewAccessible() override {
    for (const auto& [index, id] : nodes_) QAccessible::deleteAccessibleInterface(id);
  }

  int childCount() const override {
    return View()->model() != nullptr ? View()->model()->rowCount(QModelIndex()) : 0;
  }
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= childCount()) return nullptr;
    return Node(View()->model()->index(index, 0, QModelIndex()));
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    const auto* node = dynamic_cast<const TreeNodeAccessible*>(child);
    if (node == nullptr) return -1;
    const QPersistentModelIndex& index = node->Index();
    if (!index.isValid() || index.parent().isValid() || index.model() != View()->model()) return -1;
    return index.row();
  }
  QAccessibleInterface* childAt(int x, int y) const override { return NodeAt(QModelIndex(), x, y); }
  QAccessibleInterface* focusChild() const override {
    const QModelIndex current = View()->currentIndex();
    return View()->hasFocus() && current.isValid() ? Node(current) : nullptr;
  }

  // The interface of the node at `index` (null for an invalid index); made
  // once per node and kept until the node goes or the view does.
  QAccessibleInterface* Node(const QModelIndex& index) const {
    if (!index.isValid()) return nullptr;
    QAccessibleInterface* found = nullptr;
    for (auto it = nodes_.begin(); it != nodes_.end();) {
      if (!it->first.isValid()) {
        QAccessible::deleteAccessibleInterface(it->second);
        it = nodes_.erase(it);
        continue;
      }
      if (it->first == index) found = QAccessible::accessibleInterface(it->second);
      ++it;
    }
    if (found != nullptr) return found;
    auto* node = new TreeNodeAccessible(View(), index);
    nodes_.emplace_back(QPersistentModelIndex(index),
                        QAccessible::registerAccessibleInterface(node));
    return node;
  }

  // The child of the node at `parent` (or of the tree) that holds the
  // point x, y of the screen, or null.
  QAccessibleInterface* NodeAt(const QModelIndex& parent, int x, int y) const {
    QModelIndex index = View()->indexAt(View()->viewport()->mapFromGlobal(QPoint(x, y)));
    while (index.isValid() && index.parent() != parent) index = index.parent();
    return Node(index);
  }

  TTreeView* View() const { return static_cast<TTreeView*>(widget()); }

 private:
  mutable std::vector<std::pair<QPersistentModelIndex, QAccessible::Id>> nodes_;
};

TreeViewAccessible* TreeNodeAccessible::Tree() const {
  if (view_.isNull()) return nullptr;
  return dynamic_cast<TreeViewAccessible*>(QAccessible::queryAccessibleInterface(view_.data()));
}

QAccessibleInterface* TreeNodeAccessible::childAt(int x, int y) const {
  if (childCount() == 0) return nullptr;
  TreeViewAccessible* tree = Tree();
  return tree != nullptr ? tree->NodeAt(index_, x, y) : nullptr;
}

QAccessibleInterface* TreeNodeAccessible::parent() const {
  TreeViewAccessible* tree = Tree();
  if (tree == nullptr || !index_.isValid()) return tree;
  const QModelIndex parent = index_.parent();
  return parent.isValid() ? tree->Node(parent) : tree;
}

QAccessibleInterface* TreeNodeAccessible::child(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  TreeViewAccessible* tree = Tree();
  return tree != nullptr ? tree->Node(view_->model()->index(index, 0, index_)) : nullptr;
}

int TreeNodeAccessible::indexOfChild(const QAccessibleInterface* child) const {
  const auto* node = dynamic_cast<const TreeNodeAccessible*>(child);
  if (node == nullptr || childCount() == 0) return -1;
  const QPersistentModelIndex& index = node->Index();
  return index.isValid() && index.parent() == QModelIndex(index_) ? index.row() : -1;
}

QAccessibleInterface* Factory(const QString& /*class_name*/, QObject* object) {
  if (auto* form = dynamic_cast<TForm*>(object)) return new FormAccessible(form);
  if (auto* tree = dynamic_cast<TTreeView*>(object)) return new TreeViewAccessible(tree);
  if (auto* bar = dynamic_cast<TStatusBar*>(object)) return new StatusBarAccessible(bar);
  if (auto* button = dynamic_cast<TToolButton*>(object)) return new ButtonAccessible(button);
  if (auto* button = dynamic_cast<TBitBtn*>(object)) return new ButtonAccessible(button);
  if (auto* toolbar = dynamic_cast<TToolBar*>(object))
    return new ContainerAccessible(toolbar, QAccessible::ToolBar);
  if (auto* panel = dynamic_cast<TPanel*>(object))
    return new ContainerAccessible(panel, QAccessible::Client);
  if (auto* splitter = dynamic_cast<TRzSplitter*>(object))
    return new ContainerAccessible(splitter, QAccessible::Client);
  if (auto* pane = dynamic_cast<TRzSplitterPane*>(object))
    return new ContainerAccessible(pane, QAccessible::Client);
  return nullptr;
}

}  // namespace

QString AccessibleCaption(const QString& caption) {
  QString name;
  const QString trimmed = caption.trimmed();
  for (qsizetype i = 0; i < trimmed.size(); ++i) {
    if (trimmed[i] == u'&') {
      if (i + 1 == trimmed.size()) break;
      ++i;
    }
    name.append(trimmed[i]);
  }
  return name.trimmed();
}

void InstallAccessibility() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  QAccessible::installFactory(&Factory);
}

void NotifyTreeNodeEvent(TTreeView* view, const QModelIndex& index, QAccessible::Event event) {
  if (!QAccessible::isActive() || !index.isValid()) return;
  auto* tree = dynamic_cast<TreeViewAccessible*>(QAccessible::queryAccessibleInterface(view));
  if (tree == nullptr) return;
  QAccessibleInterface* node = tree->Node(index);
  if (event == QAccessible::StateChanged) {
    QAccessible::State changed;
    changed.expanded = true;
    changed.collapsed = true;
    QAccessibleStateChangeEvent change(node, changed);
    QAccessible::updateAccessibility(&change);
    return;
  }
  QAccessibleEvent notice(node, event);
  QAccessible::updateAccessibility(&notice);
}
