/*
 * Drives project import in-process. checkImport must report no issue for the speech clip and a
 * blocking one for text saved under an .mp4 name, and importProject must copy the clip into the
 * project with a thumbnail. An engine that answers with an error must yield the import's
 * unreadable-video sentence.
 */
#include "core/project_import.h"

#include "core/data_dir.h"
#include "core/method_channel.h"
#include "core/startup.h"
#include "core/user_error.h"
#include "core/video_engine_client.h"
#include "media/morvelin_native_plugin.h"
#include "pipeline_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vexila;

namespace {

using namespace pipeline_fixture;

class ProjectImportTest : public ::testing::Test {
 protected:
  // The application object comes first, since await runs its event loop. XDG_DATA_HOME is set
  // before startUp, so startUp runs with the temporary home already in place.
  void SetUp() override {
    application();
    qputenv("XDG_DATA_HOME", _home.path().toUtf8());
    startUp();
  }

  QTemporaryDir _home;
};

TEST_F(ProjectImportTest, ChecksTheVideoThenMakesTheProjectWithItsThumbnail) {
  media::registerMorvelinNativePlugin();
  EXPECT_EQ(await(checkImport(speechVideo(), dataDir())), QList<InputIssue>{});
  const ProjectPtr project = await(importProject(speechVideo(), QStringLiteral("vi"), dataDir()));
  ASSERT_TRUE(project);
  EXPECT_EQ(project->language, QStringLiteral("vi"));
  EXPECT_TRUE(QFileInfo(QDir(project->dir).filePath("source.mp4")).isFile());
  EXPECT_TRUE(QFileInfo(project->thumbPath()).isFile());
  EXPECT_TRUE(QFileInfo::exists(speechVideo()));  // the chosen file stays where it is

  QFile notVideo(_home.filePath("notes.mp4"));
  ASSERT_TRUE(notVideo.open(QIODevice::WriteOnly));
  notVideo.write("this is not a video");
  notVideo.close();
  const QList<InputIssue> issues = await(checkImport(notVideo.fileName(), dataDir()));
  ASSERT_FALSE(issues.isEmpty());
  EXPECT_TRUE(issues[0].blocking);
}

TEST_F(ProjectImportTest, AVideoTheEngineCannotReadFailsWithTheImportSentence) {
  // Every call on the engine's channel is answered with a probe_failed error instead of a result.
  MethodChannel(VideoEngineClient::channelName, MethodChannel::Side::Platform)
      .setMethodCallHandler([](const MethodCall &, ReplySink reply) {
        reply(MethodReply::error("probe_failed", "Operation not permitted"));
      });
  try {
    // locked.mp4 is never created; the test passes only if a UserError is thrown.
    await(checkImport(_home.filePath("locked.mp4"), dataDir()));
    ADD_FAILURE() << "an unreadable video was accepted";
  } catch (const UserError &e) {
    EXPECT_EQ(e.message(), unreadableVideoText());
    EXPECT_EQ(e.message(), QStringLiteral("Không mở được video này. Hãy thử lưu vào máy rồi chọn lại."));
  }
}

}  // namespace
