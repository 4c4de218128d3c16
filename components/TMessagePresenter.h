// Every message box of the component layer goes through one presenter, so
// that tests can replace it and never block on a modal box.
//
// The default presenter shows a QMessageBox with the error icon and an OK
// button and returns when the user has pressed OK.
#ifndef HERBAL_COMPONENTS_TMESSAGEPRESENTER_H_
#define HERBAL_COMPONENTS_TMESSAGEPRESENTER_H_

#include <memory>

#include "common/SysUtils.h"

class TMessagePresenter {
 public:
  virtual ~TMessagePresenter() = default;
  // Shows an error box titled `title` holding `text`, with an OK button,
  // and returns after OK. `task_modal` asks for a box that blocks every
  // window of the program, also when no window of it exists yet.
  virtual void ShowError(const AnsiString& title, const AnsiString& text, bool task_modal) = 0;
};

// The presenter in use; never null.
TMessagePresenter& MessagePresenter();

// Installs `presenter` (null restores the default one) and returns the one
// that was in use.
std::unique_ptr<TMessagePresenter> SetMessagePresenter(
    std::unique_ptr<TMessagePresenter> presenter);

#endif  // HERBAL_COMPONENTS_TMESSAGEPRESENTER_H_
