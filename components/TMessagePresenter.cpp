#include "components/TMessagePresenter.h"

#include <QApplication>
#include <QMessageBox>

#include "components/QtText.h"

namespace {

class QtMessagePresenter : public TMessagePresenter {
 public:
  void ShowError(const AnsiString& title, const AnsiString& text, bool task_modal) override {
    QMessageBox box(QMessageBox::Critical, ToQString(title), ToQString(text), QMessageBox::Ok,
                    task_modal ? nullptr : QApplication::activeWindow());
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
  }
};

std::unique_ptr<TMessagePresenter>& Current() {
  static std::unique_ptr<TMessagePresenter> presenter = std::make_unique<QtMessagePresenter>();
  return presenter;
}

}  // namespace

TMessagePresenter& MessagePresenter() { return *Current(); }

std::unique_ptr<TMessagePresenter> SetMessagePresenter(
    std::unique_ptr<TMessagePresenter> presenter) {
  if (!presenter) presenter = std::make_unique<QtMessagePresenter>();
  Current().swap(presenter);
  return presenter;
}
