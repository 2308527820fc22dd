#include "main_window.h"

#include <QApplication>
#include <QSettings>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace vexila;

namespace {

class MainWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    QStandardPaths::setTestModeEnabled(true);
    static int argc = 1;
    static char name[] = "test_shell";
    static char *argv[] = {name, nullptr};
    static QApplication app(argc, argv);
  }
  void SetUp() override { QSettings("Vexila", "window").clear(); }
};

}  // namespace

TEST_F(MainWindowTest, FirstOpensAt1280By820WithMinimumAndTitle) {
  MainWindow window;
  EXPECT_EQ(window.windowTitle(), "Vexila");
  EXPECT_EQ(window.size(), QSize(1280, 820));
  EXPECT_EQ(window.minimumSize(), QSize(720, 560));
  window.resize(300, 200);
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
