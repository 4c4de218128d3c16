// The end of a run: Exit, the close button and Alt+F4 end the message loop
// at once, the main window is destroyed with its components, and the
// program's exit code is 0. Each way runs in a child process of its own,
// as the real program does.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QtTest/QTest>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "components/TApplication.h"
#include "program/Unit1.h"
#include "testing/herbal_fixture.h"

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

std::string Slurp(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The program holds the database password once it registered its data
// source. Killed then by a signal that dumps core, with core dumps allowed,
// it leaves no core file holding the password.
TEST(ProgramSecrets, ACoreDumpDoesNotHoldThePassword) {
  const std::string pattern = Slurp("/proc/sys/kernel/core_pattern");
  if (pattern.rfind("core", 0) != 0) {
    GTEST_SKIP() << "core files go elsewhere here (core_pattern " << pattern << ")";
  }
  const char* bin = std::getenv("HERBAL_BIN_DIR");
  const char* build = std::getenv("HERBAL_BINARY_DIR");
  if (!bin || !build) GTEST_SKIP() << "run through ctest";
  herbal::testing::OdbcSandbox sandbox;
  herbal::testing::RegisterOurDriver(sandbox);
  const std::filesystem::path folder =
      std::filesystem::path(build) / "tests" / ("core-dump." + std::to_string(getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  struct Removed {
    std::filesystem::path path;
    ~Removed() { std::filesystem::remove_all(path); }
  } removed{folder};
  std::filesystem::create_hard_link(std::filesystem::path(bin) / "Project1", folder / "Project1");
  const std::string password = "core-dump-secret-4711";
  std::ofstream(folder / "Project1.ini") << "[Database]\nPassword=" << password << "\n";

  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (chdir(folder.c_str()) != 0) _exit(126);
    struct rlimit unlimited = {RLIM_INFINITY, RLIM_INFINITY};
    setrlimit(RLIMIT_CORE, &unlimited);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    execl("./Project1", "./Project1", static_cast<char*>(nullptr));
    _exit(127);
  }
  // Registered: the password went through the program on its way to odbc.ini.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (sandbox.UserIniText().find("PWD=" + password) == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_NE(sandbox.UserIniText().find("PWD=" + password), std::string::npos);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ::kill(pid, SIGABRT);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_FALSE(WCOREDUMP(status));
  std::u16string wide(password.begin(), password.end());
  const std::string utf16(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename().string().rfind("core", 0) != 0) continue;
    const std::string core = Slurp(entry.path());
    EXPECT_EQ(core.find(password), std::string::npos) << entry.path();
    EXPECT_EQ(core.find(utf16), std::string::npos) << entry.path();
    ADD_FAILURE() << "a core file was written: " << entry.path();
  }
}

}  // namespace
