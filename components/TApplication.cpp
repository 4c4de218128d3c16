#include "components/TApplication.h"

#include <cxxabi.h>

#include <QApplication>
#include <QByteArray>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <typeinfo>
#include <vector>

#include "components/Accessibility.h"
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

// The name Qt is given for the program, which takes no command line.
constexpr char kQtProgramName[] = "Project1";

QtMessageHandler previous_message_handler = nullptr;

// A message of Qt's, kept with copies of its context's texts.
struct HeldMessage {
  QtMsgType type;
  QByteArray file, function, category;
  int line;
  QString text;
};
std::vector<HeldMessage>* held_messages = nullptr;

// Holds Qt's messages while the Qt application object is being made: a
// fatal one (no display, or no way to reach it) ends the start-up with the
// program's own words alone, and the warnings that led to it ("could not
// connect to display", "could not load the Qt platform plugin") are dropped;
// after a start they are passed on (ReleaseHeldMessages).
void StartupMessageHandler(QtMsgType type, const QMessageLogContext& context,
                           const QString& message) {
  if (type != QtFatalMsg) {
    if (held_messages != nullptr) {
      held_messages->push_back({type, QByteArray(context.file), QByteArray(context.function),
                                QByteArray(context.category), context.line, message});
    }
    return;
  }
  QString program =
      QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).fileName();
  if (program.isEmpty()) program = QString::fromLatin1(kQtProgramName);
  std::fputs(NoDisplayMessage(program.toStdString()).c_str(), stderr);
  std::fflush(stderr);
  std::_Exit(1);
}

// Passes the messages held during the start-up on, in their order.
void ReleaseHeldMessages(std::vector<HeldMessage>& held) {
  if (previous_message_handler == nullptr) return;
  for (const HeldMessage& m : held) {
    const QMessageLogContext context(m.file.isEmpty() ? nullptr : m.file.constData(), m.line,
                                     m.function.isEmpty() ? nullptr : m.function.constData(),
                                     m.category.isEmpty() ? nullptr : m.category.constData());
    previous_message_handler(m.type, context, m.text);
  }
}

// The texts that Qt itself supplies (the buttons of message boxes, the
// edit menu of text controls) in Simplified Chinese, from Qt's own
// translations, whatever the system's language. Without them they stay
// English.
void InstallChineseTranslation(QApplication& app) {
  auto* translator = new QTranslator(&app);
  if (translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                       QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(translator);
  } else {
    delete translator;
  }
}

}  // namespace

TApplication* Application = &the_application;

std::string NoDisplayMessage(std::string_view program) {
  const std::string name(program);
  return name + ": 无法连接到图形显示，程序不能启动。\n" + name +
         ": cannot connect to a graphical display; the program cannot start.\n";
}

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
    static char name[sizeof kQtProgramName];
    std::memcpy(name, kQtProgramName, sizeof name);
    static char* argv[] = {name, nullptr};
    // Reading the system's font configuration (and adding the classic
    // look's rules to it) takes milliseconds and needs no Qt; it runs while Qt connects to the
    // display and loads its plugins, so that the first text measurement finds it done (joined at
    // the end of this block).
    std::jthread font_configuration([] { PrepareClassicFonts(); });
    // Without a display Qt gives up with a fatal message and aborts; the
    // program says why in its own words alone and ends with exit code 1.
    std::vector<HeldMessage> held;
    held_messages = &held;
    previous_message_handler = qInstallMessageHandler(StartupMessageHandler);
    qt_ = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(previous_message_handler);
    held_messages = nullptr;
    ReleaseHeldMessages(held);
  }
  auto* app = qobject_cast<QApplication*>(QApplication::instance());
  if (app == nullptr) return;
  app->setQuitOnLastWindowClosed(false);
  InstallChineseTranslation(*app);
  ApplyClassicLook(*app);
  InstallAccessibility();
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
