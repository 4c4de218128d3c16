#include "components/TRzSplitter.h"

#include <QMouseEvent>
#include <algorithm>

namespace {

// The bar: dragging it with the left button moves the splitter's position.
class SplitterBar : public QWidget {
 public:
  explicit SplitterBar(TRzSplitter* splitter) : QWidget(splitter), splitter_(splitter) {
    setCursor(Qt::SplitHCursor);
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    grab_offset_ = event->position().toPoint().x();
    dragging_ = true;
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (!dragging_) return;
    const int x = mapTo(splitter_, event->position().toPoint()).x();
    splitter_->SetPosition(x - grab_offset_);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) dragging_ = false;
  }

 private:
  TRzSplitter* splitter_;
  int grab_offset_ = 0;
  bool dragging_ = false;
};

}  // namespace

TRzSplitterPane::TRzSplitterPane(QWidget* parent) : QWidget(parent) {}

void TRzSplitterPane::Realign() { AlignControls(this, rect()); }

void TRzSplitterPane::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Realign();
}

TRzSplitter::TRzSplitter(QWidget* parent)
    : QWidget(parent),
      TControl(this),
      upper_left_(new TRzSplitterPane(this)),
      lower_right_(new TRzSplitterPane(this)),
      bar_(new SplitterBar(this)) {}

void TRzSplitter::SetPosition(int position) {
  position_ = std::max(0, position);
  Realign();
}

void TRzSplitter::Realign() {
  const int h = height();
  const int left = std::clamp(position_, 0, std::max(0, width() - kBarWidth));
  upper_left_->setGeometry(0, 0, left, h);
  bar_->setGeometry(left, 0, kBarWidth, h);
  lower_right_->setGeometry(left + kBarWidth, 0, std::max(0, width() - left - kBarWidth), h);
}

void TRzSplitter::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Realign();
}
