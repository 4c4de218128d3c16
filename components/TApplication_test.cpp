#include "components/TApplication.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "common/SysUtils.h"
#include "components/testing/RecordingPresenter.h"

namespace {

AnsiString Gb(const std::u16string& text) { return herbal::Utf16ToGb18030(text); }

TEST(ApplicationTitle, FollowsTheExecutableName) {
  struct Case {
    AnsiString path;
    AnsiString title;
  };
  const Case cases[] = {
      {"/opt/herbal/bin/Project1", "Project1"},
      {"PROJECT1.EXE", "Project1"},
      {"/a.b/my.App.exe", "my"},
      {"x", "x"},
      {"", ""},
      {"/tmp/.hidden", ""},
      {Gb(u"/opt/草药ABC.exe"), Gb(u"草药abc")},
  };
  for (const Case& c : cases) EXPECT_EQ(ApplicationTitleFromPath(c.path), c.title) << c.path;
}

TEST(ErrorBoxText, AppendsAFullStopAfterBytesAboveIt) {
  struct Case {
    AnsiString message;
    AnsiString shown;
  };
  const Case cases[] = {
      {"", ""},
      {"Disk full", "Disk full."},
      {"Disk full.", "Disk full."},
      {"range -", "range -"},                    // 0x2D
      {"a/b/", "a/b/."},                         // 0x2F
      {"why!", "why!"},                          // 0x21
      {"(x)", "(x)"},                            // 0x29
      {"key:", "key:."},                         // 0x3A
      {"line\n", "line\n"},                      // 0x0A
      {Gb(u"打开失败"), Gb(u"打开失败") + "."},  // a double-byte character
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorBoxText(c.message), c.shown) << c.message;
}

TEST(StartupErrorText, NamesKindModuleAddressAndEndsTheMessageWithAFullStop) {
  const void* address = reinterpret_cast<const void*>(std::uintptr_t{0x4A3F10});
  EXPECT_EQ(StartupErrorText("EOleSysError", "Project1", address, "Error creating object"),
            "Exception EOleSysError in module Project1 at 00000000004A3F10.\n"
            "Error creating object.");
  EXPECT_EQ(StartupErrorText("Exception", "Project1", address, "Done."),
            "Exception Exception in module Project1 at 00000000004A3F10.\nDone.");
  EXPECT_EQ(StartupErrorText("Exception", "Project1", address, ""),
            "Exception Exception in module Project1 at 00000000004A3F10.\n.");
}

class EQuiet : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const override { return "EQuiet"; }
};

using DefaultErrorHandler = ComponentTest;

TEST_F(DefaultErrorHandler, ShowsTheMessageOfAnyErrorThatLeavesAHandlerAndRunsOn) {
  TNotifyEvent failing_with_exception = [](TObject*) { throw EQuiet("Not found"); };
  TNotifyEvent failing_with_std = [](TObject*) { throw std::out_of_range("index"); };
  TNotifyEvent failing_with_other = [](TObject*) { throw 42; };
  int after = 0;
  DispatchEvent(failing_with_exception, nullptr);
  ++after;
  DispatchEvent(failing_with_std, nullptr);
  ++after;
  DispatchEvent(failing_with_other, nullptr);
  ++after;
  EXPECT_EQ(after, 3);
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].title, Application->Title);
  EXPECT_EQ(boxes[0].text, "Not found.");
  EXPECT_FALSE(boxes[0].task_modal);
  EXPECT_EQ(boxes[1].text, "index.");
  EXPECT_EQ(boxes[2].text, "Unknown exception.");
  EXPECT_EQ(Application->Title, "components_test");
}

TEST_F(DefaultErrorHandler, AnEmptyHandlerDoesNothing) {
  DispatchEvent(TNotifyEvent(), nullptr);
  EXPECT_TRUE(boxes.empty());
}

class FailingForm : public TForm {
 public:
  explicit FailingForm(TObject* owner) : TForm(owner) {
    throw EQuiet("Error creating object.  Please verify that the components are installed");
  }
};

// Writes the box to stderr, where the death test reads it.
class StderrPresenter : public TMessagePresenter {
 public:
  void ShowError(const AnsiString& title, const AnsiString& text, bool task_modal) override {
    std::fprintf(stderr, "[%s|%s|%s]", title.c_str(), text.c_str(), task_modal ? "task" : "window");
  }
};

TEST(StartupFailure, ShowsApplicationErrorAndExitsWithCode1) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  FailingForm* reference = nullptr;
  EXPECT_EXIT(
      {
        Application->Initialize();
        SetMessagePresenter(std::make_unique<StderrPresenter>());
        Application->CreateForm<FailingForm>(&reference);
        std::fprintf(stderr, "returned");
      },
      ::testing::ExitedWithCode(1),
      "\\[Application Error\\|Exception EQuiet in module components_test at [0-9A-F]{16}\\.\n"
      "Error creating object\\.  Please verify that the components are installed\\.\\|task\\]");
}

// The texts Qt supplies itself are Chinese, as on a Chinese system: the
// message boxes' button (the edit menu is pinned with the memo).
TEST_F(DefaultErrorHandler, QtsOwnTextsAreInChinese) {
  QMessageBox box(QMessageBox::Critical, QStringLiteral("t"), QStringLiteral("x"), QMessageBox::Ok);
  ASSERT_NE(box.button(QMessageBox::Ok), nullptr);
  EXPECT_EQ(box.button(QMessageBox::Ok)->text(), QString::fromUtf8("确定"));
}

TEST(StartupWithoutDisplay, SaysSoInChineseAndEnglishAndExitsWithCode1) {
  EXPECT_EQ(NoDisplayMessage("Project1"),
            "Project1: 无法连接到图形显示，程序不能启动。\n"
            "Project1: cannot connect to a graphical display; the program cannot start.\n");
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* display;  // null: unset
  };
  for (const Case& c : {Case{nullptr}, Case{":999"}}) {
    EXPECT_EXIT(
        {
          setenv("QT_QPA_PLATFORM", "xcb", 1);
          unsetenv("WAYLAND_DISPLAY");
          if (c.display != nullptr) {
            setenv("DISPLAY", c.display, 1);
          } else {
            unsetenv("DISPLAY");
          }
          Application->Initialize();
          std::fprintf(stderr, "returned");
        },
        // The program's own words and nothing else: none of Qt's lines
        // about the display or its platform plugin.
        ::testing::ExitedWithCode(1), ::testing::Eq(NoDisplayMessage("components_test")))
        << (c.display != nullptr ? c.display : "(unset)");
  }
}

}  // namespace
