// A status bar of fixed-width panels along the bottom of its container. Each
// panel is drawn sunken with its text clipped to it; the last panel reaches
// the right edge. Without a size grip. Panels are owned by the bar.
#ifndef HERBAL_COMPONENTS_TSTATUSBAR_H_
#define HERBAL_COMPONENTS_TSTATUSBAR_H_

#include <QWidget>
#include <memory>
#include <vector>

#include "common/SysUtils.h"
#include "components/TControl.h"

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TBiDiMode { bdLeftToRight, bdRightToLeft };

struct TStatusPanel {
  int Width = 50;
  AnsiString Text;
  TAlignment Alignment = taLeftJustify;
  // Takes effect only under a right-to-left system locale, which the
  // program does not run in; kept for its designed settings.
  TBiDiMode BiDiMode = bdLeftToRight;
};

class TStatusBar : public QWidget, public TControl {
 public:
  explicit TStatusBar(QWidget* parent);

  // Appends a panel and returns it; it lives as long as the bar. Repaint
  // with update() after changing it.
  TStatusPanel* AddPanel();
  int PanelCount() const { return static_cast<int>(panels_.size()); }
  TStatusPanel* Panel(int index) const { return panels_.at(static_cast<size_t>(index)).get(); }
  // The rectangle of panel `index` in the bar's coordinates.
  QRect PanelRect(int index) const;

  bool SizeGrip() const { return false; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<std::unique_ptr<TStatusPanel>> panels_;
};

#endif  // HERBAL_COMPONENTS_TSTATUSBAR_H_
