// Test helpers: a message presenter that records the boxes instead of
// showing them, and a fixture base that initialises the application once and
// waits for what the event loop has queued.
#ifndef HERBAL_COMPONENTS_TESTING_RECORDINGPRESENTER_H_
#define HERBAL_COMPONENTS_TESTING_RECORDINGPRESENTER_H_

#include <gtest/gtest.h>

#include <QTimer>
#include <QtTest/QTest>
#include <functional>
#include <memory>
#include <vector>

#include "components/TApplication.h"
#include "components/TMessagePresenter.h"

struct RecordedBox {
  AnsiString title;
  AnsiString text;
  bool task_modal;
};

class RecordingPresenter : public TMessagePresenter {
 public:
  explicit RecordingPresenter(std::vector<RecordedBox>* boxes,
                              std::function<void()> on_show = nullptr)
      : boxes_(boxes), on_show_(std::move(on_show)) {}
  void ShowError(const AnsiString& title, const AnsiString& text, bool task_modal) override {
    boxes_->push_back({title, text, task_modal});
    if (on_show_) on_show_();
  }

 private:
  std::vector<RecordedBox>* boxes_;
  std::function<void()> on_show_;
};

// Initialises the application and records every message box in `boxes`.
class ComponentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Application->Initialize();
    SetMessagePresenter(std::make_unique<RecordingPresenter>(&boxes));
  }
  void TearDown() override {
    SetMessagePresenter(nullptr);
    Application->SetMainForm(nullptr);
  }
  // Calls `on_show` whenever a box is shown (to look at the screen then).
  void OnBox(std::function<void()> on_show) {
    SetMessagePresenter(std::make_unique<RecordingPresenter>(&boxes, std::move(on_show)));
  }
  // Returns true once the event loop has run everything queued before the
  // call (what a form does "later", with a zero-time timer, has then been
  // done); false if that takes longer than five seconds.
  static bool RunQueuedEvents() {
    bool reached = false;
    QTimer::singleShot(0, [&reached] { reached = true; });
    return QTest::qWaitFor([&reached] { return reached; });
  }

  std::vector<RecordedBox> boxes;
};

#endif  // HERBAL_COMPONENTS_TESTING_RECORDINGPRESENTER_H_
