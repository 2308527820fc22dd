/*
 * Checks how dialogs report the way they closed and how toasts queue. Enter presses the last
 * action, while Escape or an action without a value closes with an invalid value, and a second
 * toast waits until the first one's shown time is over.
 */
#include "core/ui/dialog.h"
#include "core/ui/toast.h"
#include "ui_test.h"

#include <QPushButton>
#include <QSignalSpy>

namespace vexila {
namespace {

class OverlaysTest : public UiTest {};

// Hủy carries no value and Xoá carries true; closed reports that value, so only Xoá yields true.
const DialogSpec kDelete{"Xoá dự án?", "Không thể hoàn tác.", {{"Hủy", {}, "text"}, {"Xoá", true, "danger"}}};

TEST_F(OverlaysTest, DialogEnterPressesTheLastActionEscDismisses) {
  Navigator *navigator = openWindow({1000, 700});
  {
    Dialog *dialog = showDialog(navigator, kDelete);
    QSignalSpy closed(dialog, &Overlay::closed);
    settle();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(closed.wait(1000));
    // closed passes the chosen action's value as its first argument.
    EXPECT_EQ(closed.first().first(), QVariant(true));
  }
  {
    Dialog *dialog = showDialog(navigator, kDelete);
    QSignalSpy closed(dialog, &Overlay::closed);
    settle();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(closed.wait(1000));
    EXPECT_FALSE(closed.first().first().isValid());
  }
  {
    // Tab to "Hủy" and Enter presses it, not the last action.
    Dialog *dialog = showDialog(navigator, kDelete);
    QSignalSpy closed(dialog, &Overlay::closed);
    settle();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(qobject_cast<QPushButton *>(QApplication::focusWidget())->text(), "Hủy");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(closed.wait(1000));
    EXPECT_FALSE(closed.first().first().isValid());
  }
}

TEST_F(OverlaysTest, ToastsShowOneAtATimeForFourSeconds) {
  Navigator *navigator = openWindow({1000, 700});
  showToast(navigator, "Đã lưu video");
  showToast(navigator, "Đã chép đường dẫn");
  auto *toaster = window->findChild<Toaster *>();
  ASSERT_NE(toaster, nullptr);
  EXPECT_EQ(toaster->message(), "Đã lưu video");
  EXPECT_EQ(toaster->waiting(), 1);
  // The toast sits 24 px above the bottom of the 700 px window; QRect::bottom is the last row,
  // hence 700 − 24 − 1 = 675.
  EXPECT_EQ(toaster->geometry().bottom(), 700 - 24 - 1);
  // Half a second before the shown time ends, the first message must still be up.
  QTest::qWait(Toaster::kShownMs - 500);
  EXPECT_EQ(toaster->message(), "Đã lưu video");
  // The next one follows once the four seconds are over; a busy machine may deliver it later.
  EXPECT_TRUE(QTest::qWaitFor([&] { return toaster->message() == "Đã chép đường dẫn"; }, 3000));
  EXPECT_EQ(toaster->waiting(), 0);
}

}  // namespace
}  // namespace vexila
