#include "components/TApplication.h"

#include <cxxabi.h>
#include <fontconfig/fontconfig.h>

#include <QApplication>
#include <QFileInfo>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <typeinfo>

#include "components/ClassicLook.h"
#include "components/QtText.h"
#include "components/TImageList.h"
#include "components/TMessagePresenter.h"

namespace {

TApplication the_application;

AnsiString DemangledName(const std::type_info& type) {
  int status = 0;
  char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  AnsiString result = status == 0 && name != nullptr ? name : type.name();
  std::free(name);
  return result;
}

struct CurrentError {
  AnsiString kind;
  AnsiString message;
};

// REQUIRES: called inside a catch block.
CurrentError DescribeCurrentException() {
  try {
    throw;
  } catch (const Exception& e) {
    return {e.ClassName(), e.Message};
  } catch (const std::exception& e) {
    return {DemangledName(typeid(e)), e.what()};
  } catch (...) {
    return {"Exception", "Unknown exception"};
  }
}

}  // namespace

TApplication* Application = &the_application;

AnsiString ApplicationTitleFromPath(const AnsiString& executable_path) {
  QString name = QFileInfo(ToQString(executable_path)).fileName();
  const qsizetype dot = name.indexOf(QLatin1Char('.'));
  if (dot >= 0) name.truncate(dot);
  if (name.size() > 1) name = name.left(1) + name.mid(1).toLower();
  return ToAnsiString(name);
}

AnsiString ErrorBoxText(const AnsiString& message) {
  AnsiString text = message;
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  return text;
}

AnsiString StartupErrorText(const AnsiString& kind, const AnsiString& module, const void* address,
                            const AnsiString& message) {
  char where[2 * sizeof(void*) + 1];
  std::snprintf(where, sizeof where, "%0*" PRIXPTR, static_cast<int>(2 * sizeof(void*)),
                reinterpret_cast<std::uintptr_t>(address));
  AnsiString text = "Exception " + kind + " in module " + module + " at " + where + ".\n" + message;
  if (text.back() != '.') text += '.';
  return text;
}

TApplication::TApplication() = default;

TApplication::~TApplication() {
  forms_.clear();
  main_form_ = nullptr;
  // Reached only after main (or a test) returns, when Qt's own globals may
  // already be gone: the Qt application object is left to the process end.
  (void)qt_.release();
}

void TApplication::Initialize() {
  if (QApplication::instance() == nullptr) {
    // The program takes no command line; Qt still wants one for itself.
    static int argc = 1;
    static char name[] = "Project1";
    static char* argv[] = {name, nullptr};
    // Reading the system's font configuration takes milliseconds and needs
    // no Qt; it runs while Qt connects to the display and loads its plugins,
    // so that the first text measurement finds it done (joined at the end
    // of this block).
    std::jthread font_configuration([] { FcInit(); });
    qt_ = std::make_unique<QApplication>(argc, argv);
  }
  auto* app = qobject_cast<QApplication*>(QApplication::instance());
  if (app == nullptr) return;
  app->setQuitOnLastWindowClosed(false);
  ApplyClassicLook(*app);
  Title = ApplicationTitleFromPath(ToAnsiString(QApplication::applicationFilePath()));
  QApplication::setApplicationName(ToQString(Title));
}

void TApplication::Adopt(TForm* form) {
  forms_.emplace_back(form);
  if (main_form_ == nullptr) main_form_ = form;
}

void TApplication::Run() {
  if (main_form_ != nullptr) main_form_->Show();
  if (!terminated_) QApplication::exec();
  // The forms go first, with their components (and the connection).
  forms_.clear();
  main_form_ = nullptr;
  qt_.reset();
}

void TApplication::Terminate() {
  terminated_ = true;
  QApplication::quit();
}

void TApplication::SetIcon(const char* const* xpm) {
  QApplication::setWindowIcon(PixelArtIcon(xpm));
}

void TApplication::HandleException() { ShowException(DescribeCurrentException().message); }

void TApplication::ShowException(const AnsiString& message) {
  MessagePresenter().ShowError(Title, ErrorBoxText(message), false);
}

void TApplication::StartupFailed(const void* address) {
  const CurrentError error = DescribeCurrentException();
  const AnsiString module = ToAnsiString(QFileInfo(QApplication::applicationFilePath()).fileName());
  MessagePresenter().ShowError("Application Error",
                               StartupErrorText(error.kind, module, address, error.message), true);
  forms_.clear();
  main_form_ = nullptr;
  qt_.reset();
  std::exit(1);
}
