// A form: a top-level window with a caption, a border, caption buttons, a
// position rule and the creation and show events.
//
// Sizes and positions of a form are OUTER ones, frame included, as the
// program's windows are designed. The client size is the outer size less
// the frame: the window manager's frame once the window is on the screen
// and the manager has reported it, and until then (and on platforms without
// frames) the classic Windows frame of 4-pixel borders and a 19-pixel
// caption bar. (Under Xvfb with openbox, whose frame is 1 pixel at the sides,
// 20 on top and 4 below a normal window, the main window's frame lies at
// 132,152 with 749 x 546 outside and a 747 x 521 client area; the About
// dialog's frame at 310,320 with 392 x 210.)
//
// A single fixed border (bsSingle, bsDialog) cannot be dragged to another
// size; with a maximise button the form can still be maximised, and
// restoring brings back the designed size inside the normal window's frame
// at the place the window manager restores (the frame of the maximised
// window is never taken for it).
//
// Show() runs OnShow BEFORE the window is on the screen, then applies the
// position rule, then shows the window, labelled for the taskbar with the
// application title. OnShow runs each time a hidden form
// is shown by Show or ShowModal; minimising and restoring do not count.
// Exceptions from OnCreate and OnShow go to the default error handler.
//
// A form's components are Qt children of it and are destroyed with it.
#ifndef HERBAL_COMPONENTS_TFORM_H_
#define HERBAL_COMPONENTS_TFORM_H_

#include <QMargins>
#include <QRect>
#include <QWidget>
#include <memory>
#include <new>

#include "common/SysUtils.h"
#include "components/TControl.h"
#include "components/TObject.h"

class QEventLoop;

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog };
enum TBorderIcon { biSystemMenu = 1, biMinimize = 2, biMaximize = 4 };
using TBorderIcons = int;  // a set of TBorderIcon flags
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TPosition { poDesigned, poMainFormCenter };
enum TFormStyle { fsNormal, fsStayOnTop };

using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrCancel = 2;

// The position rule "centre over the main window" for a window of outer
// size `size` over a main window at `main` (outer bounds): left = main left
// + (main width - width) / 2, top likewise, quotients truncated, negative
// results raised to 0.
QPoint MainFormCenterPosition(const QRect& main, const QSize& size);

class TForm : public QWidget, public TWinControl, public TObject {
 public:
  // `Owner` only documents who destroys the form; a form is always a
  // top-level window.
  explicit TForm(TObject* Owner);
  ~TForm() override;

  AnsiString Caption() const;
  void SetCaption(const AnsiString& caption);

  TFormBorderStyle BorderStyle() const { return border_style_; }
  void SetBorderStyle(TFormBorderStyle style);
  TBorderIcons BorderIcons() const { return border_icons_; }
  void SetBorderIcons(TBorderIcons icons);
  TWindowState WindowState() const;
  void SetWindowState(TWindowState state);
  TPosition Position() const { return position_; }
  void SetPosition(TPosition position) { position_ = position; }
  TFormStyle FormStyle() const { return form_style_; }
  void SetFormStyle(TFormStyle style);
  // The icon of this form's caption bar; without one, the application's.
  void SetIcon(const char* const* xpm);

  // Outer bounds, frame included.
  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  void SetBounds(int left, int top, int width, int height);
  int ClientWidth() const { return width(); }
  int ClientHeight() const { return height(); }
  // The frame assumed or reported around the client area.
  QMargins FrameMargins() const;

  void Show();
  // Shows the form modally: every other window of the program is disabled
  // until the form closes. Returns the modal result (mrCancel after Close).
  TModalResult ShowModal();
  // Closes the form: ends a modal showing with mrCancel; closing the main
  // form terminates the application; any other form is hidden.
  void Close();
  TModalResult ModalResult() const { return modal_result_; }
  void SetModalResult(TModalResult result);

  // Runs OnCreate; NewForm and TApplication::CreateForm call it right after
  // construction.
  void AfterConstruction();

  void Realign() override;

  TNotifyEvent OnCreate;
  TNotifyEvent OnShow;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void ApplyWindowFlags();
  // Tells the window manager the size rules of the border and the state;
  // with `resize_now`, a normal window is also brought to its designed size.
  void ApplyOuterSize(bool resize_now = true);
  void SetSizeHints(const QSize& minimum, const QSize& maximum, const QSize& base,
                    const QSize& increment);
  // Labels the window's taskbar entry (its icon name).
  void SetIconName(const QString& name);
  void AdoptPlatformFrame();
  QSize DesignedClientSize() const;

  TFormBorderStyle border_style_ = bsSizeable;
  TBorderIcons border_icons_ = biSystemMenu | biMinimize | biMaximize;
  TPosition position_ = poDesigned;
  TFormStyle form_style_ = fsNormal;
  QSize outer_size_{320, 240};
  QMargins frame_;  // the normal window's frame
  bool frame_from_platform_ = false;
  QMargins maximised_frame_;           // last reported while not normal
  bool state_set_by_program_ = false;  // during SetWindowState
  QEventLoop* modal_loop_ = nullptr;
  TModalResult modal_result_ = mrNone;
};

// Destroys a form made by NewForm and clears the reference that named it.
template <class T>
struct TFormDeleter {
  T** reference = nullptr;
  void operator()(T* form) const {
    delete form;
    if (reference != nullptr && *reference == form) *reference = nullptr;
  }
};
template <class T>
using TFormPtr = std::unique_ptr<T, TFormDeleter<T>>;

// Creates a form of class T with `owner`, runs its OnCreate, and returns
// it. When `reference` is given, `*reference` refers to the form from the
// start of its construction until the returned pointer destroys it.
// Exceptions from T's constructor pass to the caller (with `*reference`
// cleared); those from OnCreate go to the default error handler.
template <class T>
TFormPtr<T> NewForm(TObject* owner, T** reference = nullptr) {
  void* storage = ::operator new(sizeof(T));
  if (reference != nullptr) *reference = static_cast<T*>(storage);
  T* form = nullptr;
  try {
    form = new (storage) T(owner);
  } catch (...) {
    if (reference != nullptr) *reference = nullptr;
    ::operator delete(storage);
    throw;
  }
  TFormPtr<T> result(form, TFormDeleter<T>{reference});
  result->AfterConstruction();
  return result;
}

#endif  // HERBAL_COMPONENTS_TFORM_H_
