/*
 * Checks showYoutubeLinkDialog from the clipboard side. A video link found in copied text is put
 * in the focused field on its own. Text without one leaves the field empty. The `open` callback
 * records each text the dialog hands on: Return hands on the field, while Escape and "Hủy" hand on
 * nothing. Each dialog is settled before its QLineEdit is looked up in the open overlay.
 */
#include "youtube/ui/youtube_link_dialog.h"

#include "../../core/ui/ui_test.h"
#include "core/ui/dialog.h"
#include "core/ui/overlay.h"

#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>

using namespace vexila;

namespace {

class YoutubeLinkDialogTest : public UiTest {};

TEST_F(YoutubeLinkDialogTest, TakesAVideoLinkFromTheClipboardAndHandsOnWhatIsTyped) {
  Navigator *navigator = openWindow(QSize(800, 600));
  QStringList opened;
  const auto open = [&](const QString &text) { opened.append(text); };

  // Words before the link are dropped, leaving only the URL in the field.
  QGuiApplication::clipboard()->setText("Xem nhé https://youtu.be/dQw4w9WgXcQ");
  showYoutubeLinkDialog(navigator, open);
  settle();
  QLineEdit *field = openOverlay(navigator)->findChild<QLineEdit *>();
  ASSERT_TRUE(field);
  EXPECT_TRUE(field->hasFocus());
  EXPECT_EQ(field->text(), "https://youtu.be/dQw4w9WgXcQ");
  QTest::keyClick(field, Qt::Key_Return);
  settle();
  EXPECT_EQ(opened, QStringList{"https://youtu.be/dQw4w9WgXcQ"});

  // A bare link is taken as it was copied.
  QGuiApplication::clipboard()->setText(" https://youtu.be/dQw4w9WgXcQ?t=42\n");
  showYoutubeLinkDialog(navigator, open);
  settle();
  field = openOverlay(navigator)->findChild<QLineEdit *>();
  // The leading space and trailing newline go, but the ?t=42 query stays.
  EXPECT_EQ(field->text(), "https://youtu.be/dQw4w9WgXcQ?t=42");
  QTest::keyClick(field, Qt::Key_Escape);
  settle();

  // Text that is no video link stays out of the field; "Hủy" hands on nothing.
  QGuiApplication::clipboard()->setText("https://example.com/trang");
  showYoutubeLinkDialog(navigator, open);
  settle();
  field = openOverlay(navigator)->findChild<QLineEdit *>();
  EXPECT_TRUE(field->text().isEmpty());
  QTest::keyClicks(field, "https://www.youtube.com/shorts/abcdefghijk");
  for (QPushButton *button : openOverlay(navigator)->findChildren<QPushButton *>())
    if (button->text() == "Hủy") QTest::mouseClick(button, Qt::LeftButton);
  settle();
  EXPECT_EQ(opened.size(), 1);  // neither Esc nor "Hủy" hands anything on
}

}  // namespace
