#include "components/TControl.h"

#include <QWidget>

TControl::TControl(QWidget* widget) : widget_(widget) {}

void TControl::SetAlign(TAlign align) {
  align_ = align;
  RealignParent();
}

int TControl::Left() const { return widget_->x(); }
int TControl::Top() const { return widget_->y(); }
int TControl::Width() const { return widget_->width(); }
int TControl::Height() const { return widget_->height(); }

void TControl::SetBounds(int left, int top, int width, int height) {
  widget_->setGeometry(left, top, width, height);
  RealignParent();
}

bool TControl::Visible() const { return !widget_->isHidden(); }

void TControl::SetVisible(bool visible) {
  if (visible == Visible()) return;
  widget_->setVisible(visible);
  RealignParent();
}

void TControl::RealignParent() {
  if (auto* container = dynamic_cast<TWinControl*>(widget_->parentWidget())) container->Realign();
}

void AlignControls(QWidget* container, const QRect& client) {
  QRect rest = client;
  auto each = [container](TAlign align, auto place) {
    for (QObject* child : container->children()) {
      auto* widget = qobject_cast<QWidget*>(child);
      auto* control = dynamic_cast<TControl*>(child);
      if (widget == nullptr || control == nullptr || widget->isHidden()) continue;
      if (control->Align() == align) place(widget);
    }
  };
  each(alTop, [&rest](QWidget* w) {
    w->setGeometry(rest.left(), rest.top(), rest.width(), w->height());
    rest.setTop(rest.top() + w->height());
  });
  each(alBottom, [&rest](QWidget* w) {
    w->setGeometry(rest.left(), rest.bottom() + 1 - w->height(), rest.width(), w->height());
    rest.setBottom(rest.bottom() - w->height());
  });
  each(alLeft, [&rest](QWidget* w) {
    w->setGeometry(rest.left(), rest.top(), w->width(), rest.height());
    rest.setLeft(rest.left() + w->width());
  });
  each(alRight, [&rest](QWidget* w) {
    w->setGeometry(rest.right() + 1 - w->width(), rest.top(), w->width(), rest.height());
    rest.setRight(rest.right() - w->width());
  });
  each(alClient, [&rest](QWidget* w) { w->setGeometry(rest); });
}
