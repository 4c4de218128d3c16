#include "components/TMemo.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <QScrollBar>
#include <QTextDocument>
#include <algorithm>
#include <vector>

#include "components/QtText.h"

namespace {

std::vector<AnsiString> SplitLines(const AnsiString& text) {
  std::vector<AnsiString> lines;
  size_t start = 0;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '\r' || text[i] == '\n') {
      lines.push_back(text.substr(start, i - start));
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = ++i;
    } else {
      ++i;
    }
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

AnsiString JoinLines(const std::vector<AnsiString>& lines) {
  AnsiString text;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += "\r\n";
    text += lines[i];
  }
  return text;
}

class MemoLines : public TStrings {
 public:
  explicit MemoLines(TMemo* memo) : memo_(memo) {}
  int Count() const override { return static_cast<int>(SplitLines(memo_->Text()).size()); }
  AnsiString Strings(int index) const override {
    return SplitLines(memo_->Text()).at(static_cast<size_t>(index));
  }
  void Add(const AnsiString& line) override {
    std::vector<AnsiString> lines = SplitLines(memo_->Text());
    lines.push_back(line);
    memo_->SetText(JoinLines(lines));
  }
  void Clear() override { memo_->Clear(); }
  AnsiString Text() const override { return memo_->Text(); }
  void SetText(const AnsiString& text) override { memo_->SetText(text); }

 private:
  TMemo* memo_;
};

// Qt shows a line break as one paragraph end, whichever bytes made it.
QString ForDisplay(const AnsiString& text) {
  QString shown = ToQString(text);
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return shown;
}

// A command's name as Qt translates it for its text controls, with the
// access key of the classic edit menu appended where the translation has
// none ("删除" becomes "删除(&D)"; English "Delete" becomes "&Delete").
QString MenuText(const char* source, char access_key) {
  QString text = QCoreApplication::translate("QWidgetTextControl", source);
  if (text.contains(QLatin1Char('&'))) return text;
  const qsizetype at = text.indexOf(QLatin1Char(access_key), 0, Qt::CaseInsensitive);
  if (at >= 0) return text.insert(at, QLatin1Char('&'));
  return text + QStringLiteral("(&") + QLatin1Char(access_key) + QLatin1Char(')');
}

}  // namespace

TMemo::TMemo(QWidget* parent)
    : QPlainTextEdit(parent), TControl(this), lines_(std::make_unique<MemoLines>(this)) {
  setTabChangesFocus(true);
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  SetScrollBars(ssNone);
}

TMemo::~TMemo() = default;

AnsiString TMemo::Text() const {
  if (!document()->isModified()) return text_;
  return JoinLines(SplitLines(ToAnsiString(toPlainText())));
}

void TMemo::SetText(const AnsiString& text) {
  if (text == Text()) return;
  text_ = text;
  setPlainText(ForDisplay(text));
  document()->setModified(false);
}

void TMemo::SetReadOnly(bool read_only) {
  setReadOnly(read_only);
  // A read-only memo keeps its caret, so the keyboard still moves through it.
  if (read_only) {
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  }
}

void TMemo::SetWordWrap(bool wrap) {
  setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

void TMemo::SetScrollBars(TScrollStyle style) {
  scroll_bars_ = style;
  const bool horizontal = style == ssHorizontal || style == ssBoth;
  const bool vertical = style == ssVertical || style == ssBoth;
  // Hidden scroll bars still take the wheel and the keyboard's scrolling.
  setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

QMenu* TMemo::CreateEditMenu() {
  auto* menu = new QMenu(this);
  const bool editable = !isReadOnly();
  const bool selection = textCursor().hasSelection();
  const QMimeData* clipboard = QGuiApplication::clipboard()->mimeData();
  const bool pastable = clipboard != nullptr && clipboard->hasText();
  const int length = document()->characterCount() - 1;  // without the last paragraph end
  QTextCursor all = textCursor();
  const bool all_selected = std::min(all.selectionStart(), all.selectionEnd()) == 0 &&
                            std::max(all.selectionStart(), all.selectionEnd()) == length;
  auto add = [&](const char* source, char access_key, bool enabled, auto action) {
    QAction* item = menu->addAction(MenuText(source, access_key));
    item->setEnabled(enabled);
    QObject::connect(item, &QAction::triggered, this, action);
  };
  add("&Undo", 'U', editable && isUndoRedoEnabled() && document()->isUndoAvailable(),
      [this] { undo(); });
  menu->addSeparator();
  add("Cu&t", 'T', editable && selection, [this] { cut(); });
  add("&Copy", 'C', selection, [this] { copy(); });
  add("&Paste", 'P', editable && pastable, [this] { paste(); });
  add("Delete", 'D', editable && selection, [this] { textCursor().removeSelectedText(); });
  menu->addSeparator();
  add("Select All", 'A', !all_selected, [this] { selectAll(); });
  return menu;
}

void TMemo::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = CreateEditMenu();
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}
