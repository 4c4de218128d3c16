#include "components/TEdit.h"

#include "components/QtText.h"

TEdit::TEdit(QWidget* parent) : QLineEdit(parent), TControl(this) {
  QObject::connect(this, &QLineEdit::textEdited, this, [this] { typed_ = true; });
}

AnsiString TEdit::Text() const { return typed_ ? ToAnsiString(text()) : text_; }

void TEdit::SetText(const AnsiString& text) {
  text_ = text;
  typed_ = false;
  setText(ToQString(text));
}
