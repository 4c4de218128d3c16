// A panel: a container with a bevel of up to two 1-pixel edges (outer and
// inner, each raised, lowered or none) and no caption. Aligned children
// fill the area inside the bevel; others keep their bounds.
#ifndef HERBAL_COMPONENTS_TPANEL_H_
#define HERBAL_COMPONENTS_TPANEL_H_

#include <QWidget>

#include "components/TControl.h"

enum TPanelBevel { bvNone, bvLowered, bvRaised };

class TPanel : public QWidget, public TControl, public TWinControl {
 public:
  explicit TPanel(QWidget* parent);

  TPanelBevel BevelOuter() const { return outer_; }
  TPanelBevel BevelInner() const { return inner_; }
  void SetBevelOuter(TPanelBevel bevel);
  void SetBevelInner(TPanelBevel bevel);
  // The area inside the bevel, in the panel's coordinates.
  QRect InnerRect() const;

  void Realign() override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  TPanelBevel outer_ = bvRaised;
  TPanelBevel inner_ = bvNone;
};

#endif  // HERBAL_COMPONENTS_TPANEL_H_
