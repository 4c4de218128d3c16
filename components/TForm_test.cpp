#include "components/TForm.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWindow>
#include <QtTest/QTest>

#include "components/TApplication.h"
#include "components/testing/RecordingPresenter.h"

namespace {

TEST(MainFormCenterPosition, CentresTruncatesAndRaisesNegativesToZero) {
  struct Case {
    QRect main;
    QSize size;
    QPoint expected;
  };
  const Case cases[] = {
      {{132, 152, 749, 546}, {392, 210}, {310, 320}},  // the About dialog
      {{132, 152, 749, 546}, {749, 546}, {132, 152}},  // the main window itself
      {{0, 0, 101, 51}, {50, 20}, {25, 15}},           // remainders dropped
      {{10, 10, 100, 100}, {300, 50}, {0, 35}},        // -90 raised to 0
      {{0, 0, 100, 100}, {103, 103}, {0, 0}},          // -1 (truncated toward 0 from -1.5)
      {{-50, -40, 100, 80}, {20, 20}, {0, 0}},         // main window off screen
      {{0, 0, 1280, 1024}, {392, 210}, {444, 407}},    // over a maximised window
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MainFormCenterPosition(c.main, c.size), c.expected)
        << c.main.x() << "," << c.main.y() << " " << c.size.width();
  }
}

class Form : public ComponentTest {};

TEST_F(Form, OuterSizeIsTheClientAreaWithTheClassicFrame) {
  TFormPtr<TForm> form = NewForm<TForm>(Application);
  form->SetBounds(132, 152, 749, 546);
  EXPECT_EQ(form->ClientWidth(), 741);
  EXPECT_EQ(form->ClientHeight(), 519);
  EXPECT_EQ(form->Width(), 749);
  EXPECT_EQ(form->Height(), 546);
  EXPECT_EQ(form->Left(), 132);
  EXPECT_EQ(form->Top(), 152);
}

TEST_F(Form, ShowRunsOnShowBeforeTheWindowIsVisibleAndOnlyOnce) {
  TFormPtr<TForm> form = NewForm<TForm>(Application);
  std::vector<bool> visible_during_show;
  form->OnShow = [&](TObject*) { visible_during_show.push_back(form->isVisible()); };
  form->Show();
  EXPECT_TRUE(form->isVisible());
  form->SetWindowState(wsMinimized);
  form->SetWindowState(wsNormal);
  form->Show();
  EXPECT_EQ(visible_during_show, std::vector<bool>{false});
}

TEST_F(Form, AnErrorInOnCreateOrOnShowIsShownAndTheFormStillAppears) {
  struct Thrower : TForm {
    explicit Thrower(TObject* owner) : TForm(owner) {
      OnCreate = [](TObject*) { throw Exception("create failed"); };
      OnShow = [](TObject*) { throw Exception("show failed"); };
    }
  };
  TFormPtr<Thrower> form = NewForm<Thrower>(Application);
  form->Show();
  EXPECT_TRUE(form->isVisible());
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "create failed.");
  EXPECT_EQ(boxes[1].text, "show failed.");
}

TEST_F(Form, NewFormNamesTheFormFromConstructionUntilDestroyed) {
  static TForm* named = nullptr;
  static TForm* seen_in_constructor = nullptr;
  struct Named : TForm {
    explicit Named(TObject* owner) : TForm(owner) { seen_in_constructor = named; }
  };
  {
    TFormPtr<Named> form = NewForm<Named>(Application, reinterpret_cast<Named**>(&named));
    EXPECT_EQ(seen_in_constructor, form.get());
    EXPECT_EQ(named, form.get());
  }
  EXPECT_EQ(named, nullptr);
}

TEST_F(Form, ShowModalBlocksOtherWindowsPlacesOverTheMainFormAndReturnsCancelOnClose) {
  TFormPtr<TForm> main = NewForm<TForm>(Application);
  main->SetBounds(132, 152, 749, 546);
  Application->SetMainForm(main.get());
  main->Show();
  TFormPtr<TForm> dialog = NewForm<TForm>(Application);
  dialog->SetBorderStyle(bsSingle);
  dialog->SetBorderIcons(biSystemMenu);
  dialog->SetBounds(0, 0, 392, 210);
  dialog->SetPosition(poMainFormCenter);
  QWidget* modal = nullptr;
  QPoint placed;
  QTimer::singleShot(0, [&] {
    modal = QApplication::activeModalWidget();
    placed = QPoint(dialog->Left(), dialog->Top());
    dialog->Close();
  });
  EXPECT_EQ(dialog->ShowModal(), mrCancel);
  EXPECT_EQ(modal, dialog.get());
  EXPECT_EQ(placed, QPoint(310, 320));
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  // Without maximise button, a fixed border is a fixed size.
  EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
}

TEST_F(Form, AltF4ClosesAModalForm) {
  TFormPtr<TForm> dialog = NewForm<TForm>(Application);
  QTimer::singleShot(0, [&] {
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    QTest::keyClick(dialog.get(), Qt::Key_F4, Qt::AltModifier);
  });
  // A watchdog, so that a missed key ends the test instead of hanging it.
  QTimer::singleShot(5000, [&] { dialog->SetModalResult(mrNone + 100); });
  EXPECT_EQ(dialog->ShowModal(), mrCancel);
}

TEST_F(Form, ClosingTheMainFormTerminatesTheApplication) {
  TFormPtr<TForm> main = NewForm<TForm>(Application);
  Application->SetMainForm(main.get());
  main->Show();
  EXPECT_FALSE(Application->Terminated());
  main->close();
  EXPECT_TRUE(Application->Terminated());
}

TEST_F(Form, AFixedBorderWithMaximiseButtonMaximisesAndGoesBack) {
  TFormPtr<TForm> form = NewForm<TForm>(Application);
  form->SetBounds(132, 152, 749, 546);
  form->SetBorderStyle(bsSingle);
  form->Show();
  form->SetWindowState(wsMaximized);
  EXPECT_TRUE(QTest::qWaitFor([&] { return form->ClientWidth() > 741; })) << form->ClientWidth();
  EXPECT_EQ(form->WindowState(), wsMaximized);
  form->SetWindowState(wsNormal);
  EXPECT_TRUE(QTest::qWaitFor([&] { return form->ClientWidth() == 741; })) << form->ClientWidth();
  // A drag of the frame is undone.
  form->resize(800, 600);
  EXPECT_TRUE(QTest::qWaitFor([&] { return form->size() == QSize(741, 519); }))
      << form->size().width() << "x" << form->size().height();
}

// What the window manager is told about the size: a fixed border holds
// it (by minimum = maximum, or, where it must stay maximisable, by size
// increments no screen reaches); maximised, it lets go.
TEST_F(Form, SizeHintsHoldAFixedBorderAndLetGoWhenMaximised) {
  const QSize client(741, 519);
  const QSize none(0, 0);
  struct Case {
    const char* what;
    TFormBorderStyle border;
    TBorderIcons icons;
    QSize minimum, maximum, base;
    bool held_by_increments;
  };
  const Case cases[] = {
      {"sizeable", bsSizeable, biSystemMenu | biMinimize | biMaximize, none,
       QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX), none, false},
      {"single, maximisable", bsSingle, biSystemMenu | biMinimize | biMaximize, client,
       QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX), client, true},
      {"single, close button only", bsSingle, biSystemMenu, client, client, none, false},
  };
  for (const Case& c : cases) {
    TFormPtr<TForm> form = NewForm<TForm>(Application);
    form->SetBounds(132, 152, 749, 546);
    form->SetBorderStyle(c.border);
    form->SetBorderIcons(c.icons);
    form->Show();
    EXPECT_EQ(form->minimumSize(), c.minimum) << c.what;
    EXPECT_EQ(form->maximumSize(), c.maximum) << c.what;
    EXPECT_EQ(form->baseSize(), c.base) << c.what;
    ASSERT_NE(form->windowHandle(), nullptr);
    const QSize increment = form->windowHandle()->sizeIncrement();
    EXPECT_EQ(increment.width() > 16384 && increment.height() > 16384, c.held_by_increments)
        << c.what;
    if (!(c.icons & biMaximize)) continue;
    form->SetWindowState(wsMaximized);
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->ClientWidth() > 741; }, 2000)) << c.what;
    EXPECT_EQ(form->minimumSize(), none) << c.what;
    EXPECT_EQ(form->windowHandle()->sizeIncrement(), none) << c.what;
    form->SetWindowState(wsNormal);
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->ClientWidth() == 741; }, 2000)) << c.what;
    EXPECT_EQ(form->minimumSize(), c.minimum) << c.what;
    EXPECT_EQ(form->windowHandle()->sizeIncrement(), increment) << c.what;
  }
}

TEST_F(Form, TheTaskbarEntryIsLabelledWithTheApplicationTitle) {
  TFormPtr<TForm> form = NewForm<TForm>(Application);
  form->SetCaption("Caption");
  form->Show();
  EXPECT_EQ(form->windowIconText(), QStringLiteral("components_test"));
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Caption"));
}

TEST_F(Form, AFormWithoutMinimiseButtonComesBackWhenTheWindowManagerMinimisesIt) {
  struct {
    TBorderIcons icons;
    TWindowState after;
  } cases[] = {{biSystemMenu, wsNormal}, {biSystemMenu | biMinimize, wsMinimized}};
  for (const auto& c : cases) {
    TFormPtr<TForm> form = NewForm<TForm>(Application);
    form->SetBorderIcons(c.icons);
    form->Show();
    // As a window manager's minimise arrives: not through SetWindowState.
    form->setWindowState(Qt::WindowMinimized);
    ASSERT_TRUE(RunQueuedEvents());
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->WindowState() == c.after; })) << c.icons;
  }
  // The program itself may still minimise such a form.
  TFormPtr<TForm> form = NewForm<TForm>(Application);
  form->SetBorderIcons(biSystemMenu);
  form->Show();
  form->SetWindowState(wsMinimized);
  ASSERT_TRUE(RunQueuedEvents());
  EXPECT_EQ(form->WindowState(), wsMinimized);
}

}  // namespace
