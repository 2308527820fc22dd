/*
 * Checks where panels go and how they close. panelPlace picks a bottom sheet below 900 px of
 * window width and a side panel with a 12 px margin otherwise, and the overlay from showPanel
 * reports the value it closed with through closed. The tests also cover dismissal by an outside
 * click, Escape or dragging the sheet down, and how the keys enter and stay inside an open panel.
 */
#include "core/ui/panel.h"

#include "ui_test.h"

#include <QPushButton>
#include <QSignalSpy>

namespace vexila {
namespace {

class PanelTest : public UiTest {};

TEST_F(PanelTest, KindAndWidthFollowTheWindowWidth) {
  struct Case {
    int width;
    PanelKind kind;
    int panelWidth;
  };
  // Side widths grow with the window: 380 at 900 and 1000, 435 at 1280, 520 at 2000. At 1280 the
  // rect starts at x = 1280 − 12 − 435 = 833 and is 776 tall.
  const Case cases[] = {
      {899, PanelKind::bottom, 640}, {900, PanelKind::side, 380},  {1000, PanelKind::side, 380},
      {1280, PanelKind::side, 435},  {2000, PanelKind::side, 520},
  };
  for (const Case &c : cases) {
    const PanelPlace place = panelPlace(QSize(c.width, 800), 300);
    EXPECT_EQ(place.kind, c.kind) << c.width;
    EXPECT_EQ(place.rect.width(), c.panelWidth) << c.width;
    if (c.kind == PanelKind::side) {
      EXPECT_EQ(place.rect, QRect(c.width - 12 - c.panelWidth, 12, c.panelWidth, 800 - 24)) << c.width;
    } else {
      // The bottom sheet ends on the window's last row, 799 for an 800 px height.
      EXPECT_EQ(place.rect.bottom(), 799);
    }
  }
}

// Opens a panel holding one button that closes it with 7.
std::pair<Panel *, QPushButton *> openSample(QWidget *context) {
  auto *content = new QWidget;
  auto *layout = new QVBoxLayout(content);
  auto *button = new QPushButton("Chọn", content);
  layout->addWidget(button);
  // Closes the enclosing overlay from inside its content, with 7 as the value the caller reads
  // from closed.
  QObject::connect(button, &QPushButton::clicked, button, [button] { closeOverlay(button, 7); });
  return {showPanel(context, content), button};
}

TEST_F(PanelTest, TheCallerGetsTheValueItClosedWith) {
  Navigator *navigator = openWindow({1280, 820});
  auto [panel, button] = openSample(navigator);
  QSignalSpy closed(panel, &Overlay::closed);
  settle();
  EXPECT_EQ(panel->kind(), PanelKind::side);
  // The content, not the whole overlay, fills the computed rect.
  EXPECT_EQ(QRect(panel->content()->mapTo(panel, QPoint()), panel->content()->size()), panelPlace({1280, 820}, 0).rect);
  QTest::mouseClick(button, Qt::LeftButton);
  ASSERT_TRUE(closed.wait(1000));
  EXPECT_EQ(closed.first().first().toInt(), 7);
}

TEST_F(PanelTest, ClickOutsideEscAndDraggingTheSheetDownDismiss) {
  // 800 px wide is below 900, so these panels open as bottom sheets.
  Navigator *navigator = openWindow({800, 900});
  {
    auto [panel, button] = openSample(navigator);
    QSignalSpy closed(panel, &Overlay::closed);
    settle();
    // The click lands near the top-left corner, away from the sheet at the bottom of the window.
    QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(20, 20));
    ASSERT_TRUE(closed.wait(1000));
    EXPECT_FALSE(closed.first().first().isValid());
  }
  {
    auto [panel, button] = openSample(navigator);
    QSignalSpy closed(panel, &Overlay::closed);
    settle();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(closed.wait(1000));
    EXPECT_FALSE(closed.first().first().isValid());
  }
  {
    auto [panel, button] = openSample(navigator);
    QSignalSpy closed(panel, &Overlay::closed);
    settle();
    EXPECT_EQ(panel->kind(), PanelKind::bottom);
    // The press lands 14 px above the content's top edge, on the sheet's handle, and a 200 px drag
    // down dismisses it.
    const QPoint handle(400, panel->content()->mapTo(panel, QPoint()).y() - 14);
    QTest::mousePress(panel, Qt::LeftButton, {}, handle);
    QTest::mouseMove(panel, handle + QPoint(0, 200));
    QTest::mouseRelease(panel, Qt::LeftButton, {}, handle + QPoint(0, 200));
    ASSERT_TRUE(closed.wait(1000));
  }
  // None of the three dismissals leaves an overlay open.
  EXPECT_EQ(openOverlay(navigator), nullptr);
}

// A panel opens with the keys on itself (no focus ring yet); the arrows then enter its rows.
TEST_F(PanelTest, TheArrowsEnterTheRowsOfAPanelJustOpened) {
  for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Up}) {
    Navigator *navigator = openWindow({1280, 820});
    auto [panel, button] = openSample(navigator);
    settle();
    ASSERT_NE(QApplication::focusWidget(), button);
    QTest::keyClick(QApplication::focusWidget(), key);
    EXPECT_EQ(QApplication::focusWidget(), button) << key;
  }
}

TEST_F(PanelTest, TabStaysInsideTheOpenPanel) {
  Navigator *navigator = openWindow({1280, 820});
  auto *outside = new QPushButton("Bên ngoài", navigator);
  outside->show();
  auto [panel, button] = openSample(navigator);
  settle();
  // The outside button is never reached: with one focusable control in the panel, each Tab returns
  // to it.
  for (int i = 0; i < 3; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), button);
  }
}

}  // namespace
}  // namespace vexila
