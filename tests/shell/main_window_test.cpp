/*
 * Checks the main window's size limits, the geometry it restores on the next launch, and its
 * guarded close while a page reports work in progress. The test suite creates one QApplication for
 * the whole process. Each test clears the saved window settings first, so geometry stored by one
 * test cannot leak into the next.
 */
#include "main_window.h"

#include "core/ui/navigator.h"
#include "core/ui/overlay.h"

#include <QApplication>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

using namespace vexila;

namespace {

class MainWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Test mode sends QSettings and the standard paths to throwaway locations, so the user's real
    // settings are never touched.
    QStandardPaths::setTestModeEnabled(true);
    // Kept static because QApplication requires argc and argv to stay valid for as long as it
    // exists.
    static int argc = 1;
    static char name[] = "test_shell";
    static char *argv[] = {name, nullptr};
    // Left to the end of the process: destroying it among the other statics at exit
    // crashes in Qt's input devices.
    static QApplication *app = new QApplication(argc, argv);
    Q_UNUSED(app);
  }
  // Clears the stored geometry, so the size checks see first-launch defaults.
  void SetUp() override { QSettings("Vexila", "window").clear(); }
};

// A page with a job that runs until it is stopped.
class WorkingPage : public Page {
 public:
  WorkingPage() : Page("Dự án") {}
  // Stays busy until stopWork is called. The close tests read running to tell whether the window
  // stopped the job.
  bool isBusy() const override { return running; }
  void stopWork() override { running = false; }
  bool running = true;
};

}  // namespace

TEST_F(MainWindowTest, FirstOpensAt1280By820WithMinimumAndTitle) {
  MainWindow window;
  EXPECT_EQ(window.windowTitle(), "Vexila");
  EXPECT_EQ(window.size(), QSize(1280, 820));
  EXPECT_EQ(window.minimumSize(), QSize(720, 560));
  window.resize(300, 200);
  // A resize below the minimum is clamped to 720×560.
  EXPECT_EQ(window.size(), QSize(720, 560));
}

TEST_F(MainWindowTest, NextLaunchRestoresWhereTheUserLeftIt) {
  {
    MainWindow window;
    window.show();
    window.setGeometry(40, 50, 900, 700);
    window.close();
  }
  MainWindow again;
  EXPECT_EQ(again.size(), QSize(900, 700));
  EXPECT_EQ(again.geometry().topLeft(), QPoint(40, 50));
}

TEST_F(MainWindowTest, ClosingWhileAJobRunsAsksAndStopsTheJobWhenConfirmed) {
  MainWindow window;
  auto *page = new WorkingPage;
  window.navigator()->push(page);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  EXPECT_FALSE(window.close());  // asks first
  Overlay *ask = openOverlay(&window);
  ASSERT_NE(ask, nullptr);
  QSignalSpy answered(ask, &Overlay::closed);
  // The pause lets the overlay take focus before the key is sent to whichever widget has focus.
  QTest::qWait(300);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);  // "Tiếp tục": nothing stops
  ASSERT_TRUE(answered.wait(1000));
  EXPECT_TRUE(window.isVisible());
  EXPECT_TRUE(page->running);

  EXPECT_FALSE(window.close());
  ask = openOverlay(&window);
  ASSERT_NE(ask, nullptr);
  QSignalSpy confirmed(ask, &Overlay::closed);
  QTest::qWait(300);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);  // "Dừng và đóng"
  ASSERT_TRUE(confirmed.wait(1000));
  EXPECT_FALSE(page->running);
  EXPECT_FALSE(window.isVisible());
}
