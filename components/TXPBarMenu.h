// The menu-drawing component with a side bar beside pop-up menus. The
// program's windows have no menus, so it draws nothing; it keeps its
// settings.
#ifndef HERBAL_COMPONENTS_TXPBARMENU_H_
#define HERBAL_COMPONENTS_TXPBARMENU_H_

#include <QObject>

#include "common/SysUtils.h"
#include "components/TObject.h"

class TXPBarMenu : public QObject, public TObject {
 public:
  // Owned by `owner` (the form).
  explicit TXPBarMenu(QObject* owner) : QObject(owner) {}

  bool Active = false;
  bool AutoDetect = false;
  AnsiString SideBarCaption;
};

#endif  // HERBAL_COMPONENTS_TXPBARMENU_H_
