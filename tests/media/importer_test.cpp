/*
 * Drives the importer through the "morvelin/import" channel the way the application would, using
 * fixtures::call and runEventsUntil, with a fresh media::Importer for each test. Pick tests start
 * a pickFile call whose reply lands in a std::optional, wait for the importer's dialog, then
 * accept or reject it. Start-argument tests load an argument and read it back through takeShared
 * or takeSharedText. Drop tests install their own handler on the same channel to catch the calls
 * the importer sends, and remove it at the end.
 */
#include "media/ui/importer.h"

#include "channel_calls.h"
#include "media_fixtures.h"

#include <QApplication>
#include <QDropEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

using namespace vexila;

namespace {

const char *const importChannel = "morvelin/import";

class ImportChannelTest : public ::testing::Test {
 protected:
  // Channels, dialogs and drop events all need an application object, so it is made once for the
  // whole suite.
  static void SetUpTestSuite() { fixtures::ensureApplication(); }

  // Leaves the pickFile call pending: `reply` stays empty until the dialog closes. The lambda
  // holds `reply` by reference, so the caller's optional must outlive the pick.
  void startPick(std::optional<MethodReply> &reply) {
    MethodChannel(importChannel).invokeMethod("pickFile", nullptr, [&reply](const MethodReply &r) { reply = r; });
    // Spins the event loop until the importer has a dialog to return, so callers can use
    // openDialog() right after.
    fixtures::runEventsUntil([&] { return importer.openDialog() != nullptr; });
  }

  media::Importer importer;
};

}  // namespace

// With no start argument set, both takes answer null as a value rather than failing, and pickFiles
// is answered as not implemented.
TEST_F(ImportChannelTest, SharedItemsAreNullWithoutAStartVideo) {
  for (const char *method : {"takeShared", "takeSharedText"}) {
    const MethodReply reply = fixtures::call(importChannel, method);
    ASSERT_TRUE(reply.isValue());
    EXPECT_TRUE(reply.value().is_null());
  }
  EXPECT_TRUE(fixtures::call(importChannel, "pickFiles").isNotImplemented());
}

TEST_F(ImportChannelTest, ChoosingAFileRepliesItsPathAndASecondPickGetsNull) {
  const std::string video = fixtures::path("h264_aac.mp4");
  std::optional<MethodReply> first;
  startPick(first);
  QFileDialog *dialog = importer.openDialog();
  EXPECT_EQ(dialog->windowTitle(), "Chọn video để tạo phụ đề");
  EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
  EXPECT_TRUE(dialog->nameFilters().join(' ').contains("*.mp4"));
  EXPECT_FALSE(dialog->nameFilters().join(' ').contains("*.txt"));

  // A second pickFile while a dialog is open is answered at once with null, and the first call
  // still has no reply.
  const MethodReply second = fixtures::call(importChannel, "pickFile");
  ASSERT_TRUE(second.isValue());
  EXPECT_TRUE(second.value().is_null());
  EXPECT_FALSE(first.has_value()) << "the open pick is not disturbed";

  const QFileInfo file(QString::fromStdString(video));
  // As the user would: go to the folder, type the name, press Open.
  dialog->setDirectory(file.absolutePath());
  auto *name = dialog->findChild<QLineEdit *>("fileNameEdit");
  // The assertion stops the test if the dialog has no edit of that object name to type into.
  ASSERT_NE(name, nullptr);
  name->setText(file.fileName());
  // Closes the dialog as accepted, as pressing Open would; the reply then comes through the event
  // loop.
  static_cast<QDialog *>(dialog)->done(QDialog::Accepted);
  fixtures::runEventsUntil([&] { return first.has_value(); });
  EXPECT_EQ(first->value(), video);
  // A picked file is not kept as a shared item, so a later takeShared still answers null.
  EXPECT_TRUE(fixtures::call(importChannel, "takeShared").value().is_null());
}

TEST_F(ImportChannelTest, CancellingRepliesNull) {
  std::optional<MethodReply> reply;
  startPick(reply);
  importer.openDialog()->reject();
  fixtures::runEventsUntil([&] { return reply.has_value(); });
  EXPECT_TRUE(reply->value().is_null());
}

TEST_F(ImportChannelTest, TheStartArgumentIsTakenOnceAsAVideoOrALink) {
  struct Case {
    QString argument;
    const char *method;  // the take that answers it
    QString answer;
  };
  // A plain path comes back as given, a file URL is decoded to a local path ("%20" becomes a
  // space), a bare name is made absolute against the current folder, and http links in either
  // letter case go to takeSharedText.
  const Case cases[] = {
      {"/videos/clip.mp4", "takeShared", "/videos/clip.mp4"},
      {"file:///videos/a%20b.mp4", "takeShared", "/videos/a b.mp4"},
      {"clip.mp4", "takeShared", QFileInfo("clip.mp4").absoluteFilePath()},
      {"https://youtu.be/dQw4w9WgXcQ", "takeSharedText", "https://youtu.be/dQw4w9WgXcQ"},
      {"HTTP://WWW.YOUTUBE.COM/watch?v=dQw4w9WgXcQ", "takeSharedText", "HTTP://WWW.YOUTUBE.COM/watch?v=dQw4w9WgXcQ"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.argument.toStdString());
    importer.setStartArgument(c.argument);
    // The take that does not match the argument answers null; the matching one returns it once,
    // and a second read is null again.
    const char *other = std::string(c.method) == "takeShared" ? "takeSharedText" : "takeShared";
    EXPECT_TRUE(fixtures::call(importChannel, other).value().is_null());
    EXPECT_EQ(fixtures::call(importChannel, c.method).value(), c.answer.toStdString());
    EXPECT_TRUE(fixtures::call(importChannel, c.method).value().is_null());
  }
}

TEST_F(ImportChannelTest, ADroppedFileIsSharedAsAVideoAndALinkOrTextAsText) {
  struct Case {
    const char *what;
    QList<QUrl> urls;
    QString text;
    const char *method;  // nullptr: the drop is refused
    QString argument;
  };
  // A link dropped with text sends the link, not the text; plain text is sent whole; two files or
  // blank text are refused.
  const Case cases[] = {
      {"one file", {QUrl::fromLocalFile("/videos/dropped.mov")}, {}, "shared", "/videos/dropped.mov"},
      {"a link from a browser",
       {QUrl("https://www.youtube.com/watch?v=dQw4w9WgXcQ")},
       "Video hay",
       "sharedText",
       "https://www.youtube.com/watch?v=dQw4w9WgXcQ"},
      {"plain text", {}, "Xem nè https://youtu.be/dQw4w9WgXcQ", "sharedText", "Xem nè https://youtu.be/dQw4w9WgXcQ"},
      {"two files", {QUrl::fromLocalFile("/v/a.mp4"), QUrl::fromLocalFile("/v/b.mp4")}, {}, nullptr, {}},
      {"blank text", {}, "  ", nullptr, {}},
  };
  std::optional<MethodCall> received;
  MethodChannel(importChannel).setMethodCallHandler([&received](const MethodCall &call, ReplySink reply) {
    received = call;
    reply(MethodReply::value(nullptr));
  });
  QWidget window;
  importer.watchDrops(&window);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    received.reset();
    QMimeData data;
    if (!c.urls.isEmpty()) data.setUrls(c.urls);
    if (!c.text.isEmpty()) data.setText(c.text);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Clearing the accepted flag first means isAccepted afterwards reflects only what the importer
    // decided.
    enter.ignore();
    QApplication::sendEvent(&window, &enter);
    EXPECT_EQ(enter.isAccepted(), c.method != nullptr);
    // A refused drag gets no drop event, since no call would follow it.
    if (!c.method) continue;
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    // The importer's call reaches the handler through the event loop, so the test waits for it.
    fixtures::runEventsUntil([&] { return received.has_value(); });
    ASSERT_TRUE(received.has_value());
    EXPECT_EQ(received->method, c.method);
    EXPECT_EQ(received->arguments, c.argument.toStdString());
  }
  // Removes the handler so it does not outlive the `received` it captured.
  MethodChannel(importChannel).setMethodCallHandler(nullptr);
}
