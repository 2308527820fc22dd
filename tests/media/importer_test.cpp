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
  static void SetUpTestSuite() { fixtures::ensureApplication(); }

  void startPick(std::optional<MethodReply> &reply) {
    MethodChannel(importChannel).invokeMethod("pickFile", nullptr, [&reply](const MethodReply &r) { reply = r; });
    fixtures::runEventsUntil([&] { return importer.openDialog() != nullptr; });
  }

  media::Importer importer;
};

}  // namespace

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

  const MethodReply second = fixtures::call(importChannel, "pickFile");
  ASSERT_TRUE(second.isValue());
  EXPECT_TRUE(second.value().is_null());
  EXPECT_FALSE(first.has_value()) << "the open pick is not disturbed";

  const QFileInfo file(QString::fromStdString(video));
  // As the user would: go to the folder, type the name, press Open.
  dialog->setDirectory(file.absolutePath());
  auto *name = dialog->findChild<QLineEdit *>("fileNameEdit");
  ASSERT_NE(name, nullptr);
  name->setText(file.fileName());
  static_cast<QDialog *>(dialog)->done(QDialog::Accepted);
  fixtures::runEventsUntil([&] { return first.has_value(); });
  EXPECT_EQ(first->value(), video);
  EXPECT_TRUE(fixtures::call(importChannel, "takeShared").value().is_null());
}

TEST_F(ImportChannelTest, CancellingRepliesNull) {
  std::optional<MethodReply> reply;
  startPick(reply);
  importer.openDialog()->reject();
  fixtures::runEventsUntil([&] { return reply.has_value(); });
  EXPECT_TRUE(reply->value().is_null());
}

TEST_F(ImportChannelTest, TheStartVideoIsTakenOnceAndADropIsShared) {
  importer.setStartShared("/videos/clip.mp4");
  EXPECT_EQ(fixtures::call(importChannel, "takeShared").value(), "/videos/clip.mp4");
  EXPECT_TRUE(fixtures::call(importChannel, "takeShared").value().is_null());
  EXPECT_TRUE(fixtures::call(importChannel, "takeSharedText").value().is_null());

  std::optional<MethodCall> received;
  MethodChannel(importChannel).setMethodCallHandler([&received](const MethodCall &call, ReplySink reply) {
    received = call;
    reply(MethodReply::value(nullptr));
  });
  QWidget window;
  importer.watchDrops(&window);
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile("/videos/dropped.mov")});
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&window, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&window, &drop);
  fixtures::runEventsUntil([&] { return received.has_value(); });
  MethodChannel(importChannel).setMethodCallHandler(nullptr);
  ASSERT_TRUE(received.has_value());
  EXPECT_EQ(received->method, "shared");
  EXPECT_EQ(received->arguments, "/videos/dropped.mov");
}
