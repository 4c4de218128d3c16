// A two-pane splitter: a left pane, a 4-pixel bar the user can drag, and a
// right pane. When the splitter changes size the left pane keeps its width
// and the right pane takes the change. There is no minimum or maximum pane
// width (the bar stays inside the splitter) and no collapse button.
//
// Each pane places its aligned children (see TControl.h).
#ifndef HERBAL_COMPONENTS_TRZSPLITTER_H_
#define HERBAL_COMPONENTS_TRZSPLITTER_H_

#include <QWidget>

#include "components/TControl.h"

class TRzSplitterPane : public QWidget, public TWinControl {
 public:
  explicit TRzSplitterPane(QWidget* parent);
  void Realign() override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
};

class TRzSplitter : public QWidget, public TControl, public TWinControl {
 public:
  static constexpr int kBarWidth = 4;

  explicit TRzSplitter(QWidget* parent);

  TRzSplitterPane* UpperLeft() const { return upper_left_; }
  TRzSplitterPane* LowerRight() const { return lower_right_; }
  QWidget* Bar() const { return bar_; }

  // The bar's distance from the splitter's left edge: the left pane's width.
  int Position() const { return position_; }
  void SetPosition(int position);

  void Realign() override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  TRzSplitterPane* upper_left_;
  TRzSplitterPane* lower_right_;
  QWidget* bar_;
  int position_ = 100;
};

#endif  // HERBAL_COMPONENTS_TRZSPLITTER_H_
