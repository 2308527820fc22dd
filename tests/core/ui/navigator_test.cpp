/*
 * Checks that the navigator pops its top page on Escape, Alt+Left and the mouse back button, never
 * pops the first page, and lets a page refuse to be left through canLeave.
 */
#include "core/ui/navigator.h"

#include "ui_test.h"

#include <QMouseEvent>
#include <QPushButton>

namespace vexila {
namespace {

// A page that refuses to be left while `busy`, as the project page does while a job runs.
class BusyPage : public Page {
 public:
  BusyPage() : Page("Dự án") { new QPushButton("Dừng", this); }
  // Consulted before each back action; while busy is true, Escape and Alt+Left both leave the page
  // in place.
  bool canLeave() const override { return !busy; }
  bool busy = true;
};

class NavigatorTest : public UiTest {};

TEST_F(NavigatorTest, EscAltLeftAndTheMouseBackButtonGoBack) {
  Navigator *navigator = openWindow({1000, 700});
  auto *home = new Page("Trang chủ");
  navigator->push(home);
  // Each lambda sends one back gesture; the mouse one is a raw press of the back button delivered
  // straight to the current page.
  const auto backs = std::vector<std::function<void()>>{
      [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); },
      [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left, Qt::AltModifier); },
      [&] {
        QWidget *target = navigator->current();
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(50, 50), target->mapToGlobal(QPointF(50, 50)),
                          Qt::BackButton, Qt::BackButton, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
      },
  };
  // Each pass pushes a second page, so every gesture is tried going from a stack of two back to
  // home.
  for (const auto &back : backs) {
    navigator->push(new Page("Giấy phép"));
    settle();
    EXPECT_EQ(navigator->pages().size(), 2);
    back();
    settle();
    EXPECT_EQ(navigator->current(), home);
    EXPECT_TRUE(home->isVisible());
  }
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);  // the first page stays
  EXPECT_EQ(navigator->current(), home);
}

TEST_F(NavigatorTest, APageThatRefusesToBeLeftStays) {
  Navigator *navigator = openWindow({1000, 700});
  navigator->push(new Page("Trang chủ"));
  auto *busy = new BusyPage;
  navigator->push(busy);
  settle();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left, Qt::AltModifier);
  settle();
  EXPECT_EQ(navigator->current(), busy);
  EXPECT_TRUE(busy->isVisible());
  // Clearing the flag lets the same Escape pop the page.
  busy->busy = false;
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  settle();
  EXPECT_EQ(navigator->pages().size(), 1);
}

}  // namespace
}  // namespace vexila
