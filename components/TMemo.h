// A multi-line edit of 8-bit text.
//
// Text() returns exactly the bytes last given to SetText (line breaks
// included) until the user changes the text; after that, the lines the user
// sees joined with CR LF. Setting a text equal to the current one changes
// nothing: caret, selection and scroll position stay. Without scroll bars
// the wheel and the keyboard still move through a long text.
//
// The right mouse button opens the classic edit menu: Undo, Cut, Copy,
// Paste, Delete and Select All, in Qt's translation of their names, each
// with its access key; those that cannot act now are greyed (a read-only
// memo offers only Copy of a selection and Select All).
#ifndef HERBAL_COMPONENTS_TMEMO_H_
#define HERBAL_COMPONENTS_TMEMO_H_

#include <QMenu>
#include <QPlainTextEdit>
#include <memory>

#include "common/SysUtils.h"
#include "components/TControl.h"
#include "components/TStrings.h"

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

class TMemo : public QPlainTextEdit, public TControl {
 public:
  explicit TMemo(QWidget* parent);
  ~TMemo() override;

  AnsiString Text() const;
  void SetText(const AnsiString& text);
  void Clear() { SetText(AnsiString()); }
  // The lines of the text; owned by the memo.
  TStrings* Lines() const { return lines_.get(); }

  bool ReadOnly() const { return isReadOnly(); }
  void SetReadOnly(bool read_only);
  bool WordWrap() const { return lineWrapMode() != QPlainTextEdit::NoWrap; }
  void SetWordWrap(bool wrap);
  TScrollStyle ScrollBars() const { return scroll_bars_; }
  void SetScrollBars(TScrollStyle style);

  // The edit menu for the memo's present state; the caller owns it.
  QMenu* CreateEditMenu();

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  AnsiString text_;
  std::unique_ptr<TStrings> lines_;
  TScrollStyle scroll_bars_ = ssNone;
};

#endif  // HERBAL_COMPONENTS_TMEMO_H_
