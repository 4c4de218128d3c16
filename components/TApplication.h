// The application object: start-up, the main window, the message loop, the
// end of the run and the default error handler.
//
// Error handling happens here and nowhere else. DispatchEvent runs an event
// handler and hands an exception that leaves it to HandleException, which
// shows the message in an error box (through the message presenter) and lets
// the program run on. An exception while the main window is created ends the
// program: CreateForm shows the "Application Error" box and exits with code 1.
#ifndef HERBAL_COMPONENTS_TAPPLICATION_H_
#define HERBAL_COMPONENTS_TAPPLICATION_H_

#include <exception>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/SysUtils.h"
#include "components/TForm.h"
#include "components/TObject.h"

class QApplication;

// The application title of an executable: its file name without directory,
// cut before the first full stop, every character after the first in lower
// case ("/opt/x/PROJECT1.exe" gives "Project1").
AnsiString ApplicationTitleFromPath(const AnsiString& executable_path);

// The text of the default error box for `message`: the message, with a full
// stop appended when it is not empty and its last byte is above 0x2E.
AnsiString ErrorBoxText(const AnsiString& message);

// The text of the start-up failure box: "Exception <kind> in module <module>
// at <address>." and, on the next line, the message with a full stop
// appended unless it already ends with one.
AnsiString StartupErrorText(const AnsiString& kind, const AnsiString& module, const void* address,
                            const AnsiString& message);

// The message on standard error when there is no display to show the
// windows on, in Chinese and in English, naming `program` (UTF-8, as is
// the result). Initialize writes it and ends the process with exit code 1.
std::string NoDisplayMessage(std::string_view program);

class TApplication : public TObject {
 public:
  TApplication();
  ~TApplication() override;
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  // Creates the Qt application object (once; later calls do nothing), sets
  // the classic look, Qt's own texts in Chinese and the title. Without a
  // display it writes NoDisplayMessage to standard error and ends the
  // process with exit code 1.
  void Initialize();

  // Creates a form of class T, owned by the application until the end of
  // Run. `*reference` refers to the form from the start of its
  // construction. The first form created becomes the main form. An
  // exception from T's constructor shows the "Application Error" box and
  // ends the process with exit code 1; it never returns to the caller.
  template <class T>
  void CreateForm(T** reference);

  // Shows the main form (its show handler runs before it is on the screen)
  // and processes input until Terminate. Then destroys the forms the
  // application owns and returns.
  void Run();

  // Ends the input processing of Run at once (before Run: Run returns
  // right after showing the main form).
  void Terminate();
  bool Terminated() const { return terminated_; }

  TForm* MainForm() const { return main_form_; }
  // The form that Run shows and whose closing ends the program. CreateForm
  // sets it to the first form; tests set it directly.
  void SetMainForm(TForm* form) { main_form_ = form; }

  // The program icon for every window that has none of its own.
  void SetIcon(const char* const* xpm);

  // The default error handler. REQUIRES: called inside a catch block; it
  // shows the exception being handled.
  void HandleException();
  // Shows `message` in the default error box.
  void ShowException(const AnsiString& message);

  AnsiString Title;

 private:
  [[noreturn]] void StartupFailed(const void* address);
  void Adopt(TForm* form);

  std::unique_ptr<QApplication> qt_;
  std::vector<std::unique_ptr<TForm>> forms_;
  TForm* main_form_ = nullptr;
  bool terminated_ = false;
};

// The one application object of the process.
extern TApplication* Application;

// Runs `handler(args...)` unless it is empty; an exception that leaves it
// goes to Application->HandleException and does not reach the caller.
template <class Handler, class... Args>
void DispatchEvent(const Handler& handler, Args&&... args) {
  if (!handler) return;
  try {
    handler(std::forward<Args>(args)...);
  } catch (...) {
    Application->HandleException();
  }
}

template <class T>
void TApplication::CreateForm(T** reference) {
  try {
    Adopt(NewForm<T>(this, reference).release());
  } catch (...) {
    StartupFailed(__builtin_return_address(0));
  }
}

#endif  // HERBAL_COMPONENTS_TAPPLICATION_H_
