#include "components/TForm.h"

#include <xcb/xcb.h>

#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeySequence>
#include <QShortcut>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdlib>

#include "components/QtText.h"
#include "components/TApplication.h"
#include "components/TImageList.h"

namespace {

// The frame of a classic Windows window: 4-pixel borders and a 19-pixel
// caption bar. The windows were designed for it.
const QMargins kClassicFrame(4, 4 + 19, 4, 4);

// A size increment no screen reaches.
constexpr int kBeyondAnyScreen = 1 << 15;

// Qt writes the icon name only as _NET_WM_ICON_NAME; pagers and taskbars
// that predate it read the ICCCM property WM_ICON_NAME.
void SetIcccmIconName(QWindow* window, const QString& name) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr || x11->connection() == nullptr) return;
  xcb_connection_t* connection = x11->connection();
  const bool latin1 =
      std::all_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x100; });
  xcb_atom_t type = XCB_ATOM_STRING;
  QByteArray bytes = name.toLatin1();
  if (!latin1) {
    const QByteArray utf8_name("UTF8_STRING");
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, utf8_name.size(), utf8_name.constData()),
        nullptr);
    if (reply == nullptr) return;
    type = reply->atom;
    std::free(reply);
    bytes = name.toUtf8();
  }
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->winId()),
                      XCB_ATOM_WM_ICON_NAME, type, 8, static_cast<uint32_t>(bytes.size()),
                      bytes.constData());
  xcb_flush(connection);
}

}  // namespace

QPoint MainFormCenterPosition(const QRect& main, const QSize& size) {
  // C++ division truncates toward zero, as the rule asks.
  int left = main.left() + (main.width() - size.width()) / 2;
  int top = main.top() + (main.height() - size.height()) / 2;
  return QPoint(std::max(left, 0), std::max(top, 0));
}

TForm::TForm(TObject* /*Owner*/) : QWidget(nullptr), frame_(kClassicFrame) {
  ApplyWindowFlags();
  ApplyOuterSize();
  // Alt+F4 closes the window also where no window manager provides it.
  auto* close_key = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_F4), this);
  close_key->setContext(Qt::WindowShortcut);
  QObject::connect(close_key, &QShortcut::activated, this, [this] { Close(); });
}

TForm::~TForm() {
  if (modal_loop_ != nullptr) modal_loop_->quit();
  if (Application != nullptr && Application->MainForm() == this) Application->SetMainForm(nullptr);
}

AnsiString TForm::Caption() const { return ToAnsiString(windowTitle()); }

void TForm::SetCaption(const AnsiString& caption) { setWindowTitle(ToQString(caption)); }

void TForm::SetBorderStyle(TFormBorderStyle style) {
  border_style_ = style;
  ApplyOuterSize();
}

void TForm::SetBorderIcons(TBorderIcons icons) {
  border_icons_ = icons;
  ApplyWindowFlags();
  ApplyOuterSize();
}

TWindowState TForm::WindowState() const {
  Qt::WindowStates state = windowState();
  if (state & Qt::WindowMinimized) return wsMinimized;
  if (state & (Qt::WindowMaximized | Qt::WindowFullScreen)) return wsMaximized;
  return wsNormal;
}

void TForm::SetWindowState(TWindowState state) {
  state_set_by_program_ = true;
  switch (state) {
    case wsNormal:
      setWindowState(Qt::WindowNoState);
      break;
    case wsMinimized:
      setWindowState(Qt::WindowMinimized);
      break;
    case wsMaximized:
      setWindowState(Qt::WindowMaximized);
      break;
  }
  state_set_by_program_ = false;
}

void TForm::SetFormStyle(TFormStyle style) {
  form_style_ = style;
  ApplyWindowFlags();
}

void TForm::SetIcon(const char* const* xpm) { setWindowIcon(PixelArtIcon(xpm)); }

int TForm::Left() const { return x(); }
int TForm::Top() const { return y(); }
int TForm::Width() const { return width() + frame_.left() + frame_.right(); }
int TForm::Height() const { return height() + frame_.top() + frame_.bottom(); }
QMargins TForm::FrameMargins() const { return frame_; }

void TForm::SetBounds(int left, int top, int width, int height) {
  outer_size_ = QSize(width, height);
  ApplyOuterSize();
  move(left, top);  // a window's position is that of its frame
}

QSize TForm::DesignedClientSize() const {
  return QSize(std::max(0, outer_size_.width() - frame_.left() - frame_.right()),
               std::max(0, outer_size_.height() - frame_.top() - frame_.bottom()));
}

void TForm::ApplyWindowFlags() {
  // Without minimise and maximise buttons the window is a dialog, which is
  // how window managers learn to offer neither.
  const bool dialog = !(border_icons_ & (biMinimize | biMaximize));
  Qt::WindowFlags flags =
      (dialog ? Qt::Dialog : Qt::Window) | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (border_icons_ & biSystemMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (border_icons_ & biMinimize) flags |= Qt::WindowMinimizeButtonHint;
  if (border_icons_ & biMaximize) flags |= Qt::WindowMaximizeButtonHint;
  if (form_style_ == fsStayOnTop) flags |= Qt::WindowStaysOnTopHint;
  if (flags == windowFlags()) return;
  const bool was_shown = isVisible();
  setWindowFlags(flags);
  if (was_shown) QWidget::show();
}

void TForm::ApplyOuterSize(bool resize_now) {
  const QSize client = DesignedClientSize();
  const bool fixed = border_style_ == bsSingle || border_style_ == bsDialog;
  const QSize none(0, 0);
  const QSize unlimited(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  if (fixed && !(border_icons_ & biMaximize)) {
    // Without a maximise button the window manager is told the size is fixed.
    SetSizeHints(client, client, none, none);
    if (resize_now) resize(client);
    return;
  }
  const bool maximised = windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
  if (fixed && !maximised) {
    // A fixed border with a maximise button. Window managers maximise only
    // windows that they may resize (openbox: no maximise without resize),
    // so the size is held by its increments instead: from the designed
    // size the next one allowed is larger than any screen, and dragging the
    // frame changes nothing. Maximised, the form lets go of them and the
    // window manager gives it the screen.
    SetSizeHints(client, unlimited, client, QSize(kBeyondAnyScreen, kBeyondAnyScreen));
  } else {
    SetSizeHints(none, unlimited, none, none);
  }
  if (resize_now && WindowState() == wsNormal) resize(client);
}

void TForm::SetSizeHints(const QSize& minimum, const QSize& maximum, const QSize& base,
                         const QSize& increment) {
  setMinimumSize(minimum);
  setMaximumSize(maximum);
  setBaseSize(base);
  setSizeIncrement(increment);
  // A window created before the form had its increments does not learn
  // them from the form.
  if (QWindow* window = windowHandle()) {
    window->setBaseSize(base);
    window->setSizeIncrement(increment);
  }
}

void TForm::AdoptPlatformFrame() {
  QWindow* window = windowHandle();
  if (window == nullptr || !isVisible()) return;
  // These platforms draw no frame; the margins they report are made up.
  const QString platform = QGuiApplication::platformName();
  if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) return;
  const QMargins reported = window->frameMargins();
  if (reported.isNull()) return;
  // The designed size is that of the normal window, inside its normal
  // frame. A maximised window's frame (openbox: a title bar alone) is not
  // it, and for a moment after the restore the platform still reports it.
  if (WindowState() != wsNormal) {
    maximised_frame_ = reported;
    return;
  }
  if (frame_from_platform_ && (reported == frame_ || reported == maximised_frame_)) return;
  frame_ = reported;
  frame_from_platform_ = true;
  ApplyOuterSize();
}

void TForm::SetIconName(const QString& name) {
  setWindowIconText(name);
  if (QWindow* window = windowHandle()) SetIcccmIconName(window, name);
}

void TForm::Realign() { AlignControls(this, rect()); }

void TForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Realign();
  if (border_style_ == bsSingle && (border_icons_ & biMaximize)) {
    // A fixed border that can still be maximised, under a window manager
    // that ignores size increments: the form goes back to its size.
    QTimer::singleShot(0, this, [this] {
      if (isVisible() && WindowState() == wsNormal && size() != DesignedClientSize()) {
        resize(DesignedClientSize());
      }
    });
  }
}

bool TForm::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Expose:
    case QEvent::WindowActivate:
      AdoptPlatformFrame();
      break;
    case QEvent::WindowStateChange:
      // The window manager brings the window to its new size and place
      // itself. A resize asked for now would go out with the position Qt
      // still holds from the old state (the maximised window's, at the
      // screen's corner) and move the restored window there; a size that
      // differs once the manager is done is put right by resizeEvent.
      ApplyOuterSize(/*resize_now=*/false);
      // Some window managers (openbox) offer minimising to every window,
      // whatever it asks for; a form without a minimise button comes back.
      // A modal dialog would otherwise vanish and leave its owner disabled.
      if ((windowState() & Qt::WindowMinimized) && !(border_icons_ & biMinimize) &&
          !state_set_by_program_) {
        QTimer::singleShot(0, this, [this] {
          if (!(windowState() & Qt::WindowMinimized)) return;
          setWindowState(windowState() & ~Qt::WindowMinimized);
          raise();
          activateWindow();
        });
      }
      break;
    default:
      break;
  }
  return handled;
}

void TForm::AfterConstruction() { DispatchEvent(OnCreate, this); }

void TForm::Show() {
  if (isVisible()) {
    raise();
    activateWindow();
    return;
  }
  DispatchEvent(OnShow, this);
  if (position_ == poMainFormCenter) {
    TForm* main = Application != nullptr ? Application->MainForm() : nullptr;
    if (main == nullptr || main == this || !main->isVisible()) main = this;
    const QRect over(main->Left(), main->Top(), main->Width(), main->Height());
    move(MainFormCenterPosition(over, QSize(Width(), Height())));
  }
  // The window is created only now, after the move, so that the position
  // stays that of the frame; then it takes the size hints and the label of
  // the program's taskbar entry, the application title.
  winId();
  ApplyOuterSize();
  if (Application != nullptr) SetIconName(ToQString(Application->Title));
  TForm* main = Application != nullptr ? Application->MainForm() : nullptr;
  if (modal_loop_ != nullptr && main != nullptr && main != this &&
      main->windowHandle() != nullptr) {
    // The window manager keeps the dialog above its main window.
    windowHandle()->setTransientParent(main->windowHandle());
  }
  QWidget::show();
  activateWindow();
  // The keyboard focus goes to the first visible, enabled tab stop.
  if (focusWidget() == nullptr) {
    for (QWidget* w = nextInFocusChain(); w != this; w = w->nextInFocusChain()) {
      if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(this) && w->isEnabled() &&
          isAncestorOf(w)) {
        w->setFocus(Qt::TabFocusReason);
        break;
      }
    }
  }
}

TModalResult TForm::ShowModal() {
  modal_result_ = mrNone;
  setWindowModality(Qt::ApplicationModal);
  QEventLoop loop;
  modal_loop_ = &loop;
  Show();
  if (modal_result_ == mrNone) loop.exec(QEventLoop::DialogExec);
  modal_loop_ = nullptr;
  hide();
  setWindowModality(Qt::NonModal);
  return modal_result_;
}

void TForm::SetModalResult(TModalResult result) {
  modal_result_ = result;
  if (modal_loop_ != nullptr && result != mrNone) {
    hide();
    modal_loop_->quit();
  }
}

void TForm::Close() {
  if (modal_loop_ != nullptr) {
    SetModalResult(mrCancel);
  } else if (Application != nullptr && Application->MainForm() == this) {
    Application->Terminate();
  } else {
    hide();
  }
}

void TForm::closeEvent(QCloseEvent* event) {
  event->ignore();
  Close();
}
