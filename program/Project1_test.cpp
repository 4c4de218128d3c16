// The end of a run: Exit, the close button and Alt+F4 end the message loop
// at once, the main window is destroyed with its components, and the
// program's exit code is 0. Each way runs in a child process of its own,
// as the real program does.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QtTest/QTest>
#include <cstdlib>

#include "components/TApplication.h"
#include "program/Unit1.h"

namespace {

enum class Way { kExitButton, kCloseButton, kAltF4 };

[[noreturn]] void RunUntil(Way way) {
  Application->Initialize();
  Application->CreateForm<TForm1>(&Form1);
  // No data source and no database for this run.
  Form1->ToolButton6->OnClick = nullptr;
  Form1->ToolButton4->OnClick = nullptr;
  QPointer<TForm1> window = Form1;
  QTimer::singleShot(0, [way] {
    switch (way) {
      case Way::kExitButton:
        QTest::mouseClick(Form1->ToolButton5, Qt::LeftButton);
        break;
      case Way::kCloseButton:
        Form1->close();
        break;
      case Way::kAltF4:
        QApplication::setActiveWindow(Form1);
        QTest::keyClick(Form1, Qt::Key_F4, Qt::AltModifier);
        break;
    }
  });
  QTimer::singleShot(5000, [] { std::exit(3); });  // the run did not end
  Application->Run();
  std::exit(window.isNull() ? 0 : 4);  // 4: the main window outlived the run
}

TEST(ProgramEnd, ExitCloseButtonAndAltF4EndTheRunWithCode0) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (Way way : {Way::kExitButton, Way::kCloseButton, Way::kAltF4}) {
    EXPECT_EXIT(RunUntil(way), ::testing::ExitedWithCode(0), "") << static_cast<int>(way);
  }
}

}  // namespace
