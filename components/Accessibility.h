// How the components show themselves to assistive technology (a screen
// reader, through Qt's accessibility; on Linux over AT-SPI). Qt's own
// interfaces serve the buttons and memos; these replace Qt's where the
// components are not what Qt assumes:
//
// - a form is a frame while it is the application's main form, else a
//   dialog (modal while it is shown modally), named by its caption;
// - a form, toolbar, panel, splitter and splitter pane expose only the
//   children that are not hidden: hidden buttons and edits are not there;
// - the toolbar is a tool bar, the status bar a status bar named by the
//   texts of its panels;
// - the tree view exposes its nodes, without the hidden column header, as
//   tree items nested as the nodes are: a root node is a child of the tree,
//   a node's children are its own children while it is expanded (hidden
//   otherwise, as on the screen). Each is named by its text and states
//   whether it is expandable, expanded or collapsed, selected and focused;
//   an expandable one has the toggle action, which opens or closes it.
//
// Qt 6.4 itself cannot say more: its AT-SPI bridge reports a tree item's
// role as a table cell and has no way to report a level other than the
// nesting above, and its tree view would number the children of the tree
// with the header counted, so TTreeView reports its focus and selection
// moves through NotifyTreeNodeEvent instead.
//
// A button is named by its caption without the blanks around it (which
// only pad it on the screen) and without its access-key markers (SetCaption
// of TToolButton and TBitBtn name them so). Pressed through assistive
// technology it clicks after the request has been answered, so that a click
// that opens a modal dialog does not hold the screen reader until it closes.
//
// InstallAccessibility() makes Qt use these interfaces; TApplication's
// Initialize calls it. Installing twice does nothing more.
#ifndef HERBAL_COMPONENTS_ACCESSIBILITY_H_
#define HERBAL_COMPONENTS_ACCESSIBILITY_H_

#include <QAccessible>
#include <QModelIndex>
#include <QString>

class TTreeView;

void InstallAccessibility();

// The accessible name of a control captioned `caption`: the caption without
// leading and trailing white space, each "&" that marks an access key
// dropped and "&&" read as "&".
QString AccessibleCaption(const QString& caption);

// Tells assistive technology (when it listens) that `event` (Focus,
// SelectionAdd, SelectionRemove or a state change of expanded/collapsed)
// happened to the node at `index` of `view`.
void NotifyTreeNodeEvent(TTreeView* view, const QModelIndex& index, QAccessible::Event event);

#endif  // HERBAL_COMPONENTS_ACCESSIBILITY_H_
