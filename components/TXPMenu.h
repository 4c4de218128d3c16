// The menu-drawing component for main and pop-up menus. The program's
// windows have no menus, so it draws nothing; it keeps its settings.
#ifndef HERBAL_COMPONENTS_TXPMENU_H_
#define HERBAL_COMPONENTS_TXPMENU_H_

#include <QObject>

#include "components/TObject.h"

class TXPMenu : public QObject, public TObject {
 public:
  // Owned by `owner` (the form).
  explicit TXPMenu(QObject* owner) : QObject(owner) {}

  bool Active = false;
  bool AutoDetect = false;
};

#endif  // HERBAL_COMPONENTS_TXPMENU_H_
