#include "pipeline_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <gtest/gtest.h>

namespace {

using namespace pipeline_fixture;

struct CliRun {
  int status;
  QString out;
  QString err;
};

CliRun runCli(const QString &home, const QStringList &arguments) {
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("XDG_DATA_HOME", home);
  process.setProcessEnvironment(environment);
  process.start(VEXILA_CLI_PATH, arguments);
  process.waitForFinished(-1);
  return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
          QString::fromUtf8(process.readAllStandardError())};
}

TEST(VexilaCli, SubtitleTurnsAVideoIntoAnMp4AndAnSrt) {
  QTemporaryDir home;
  dataFolderWithModel(home.path());
  const CliRun run = runCli(home.path(), {"subtitle", speechVideo(), "--srt"});
  ASSERT_EQ(run.status, 0) << run.err.toStdString();
  const QStringList paths = run.out.trimmed().split('\n');
  ASSERT_EQ(paths.size(), 2) << run.out.toStdString();
  EXPECT_TRUE(paths[0].endsWith("/subtitled.mp4"));
  EXPECT_TRUE(paths[1].endsWith("/subtitles.srt"));
  EXPECT_NEAR(probeDurationMs(paths[0]), 6000, 150);
  EXPECT_TRUE(QFileInfo::exists(paths[1]));
  const QDir project = QFileInfo(paths[0]).dir();
  for (const char *leftover : {"audio.f32", "cues", "subtitled.tmp.mp4"}) {
    EXPECT_FALSE(QFileInfo::exists(project.filePath(leftover))) << leftover;
  }

  const CliRun list = runCli(home.path(), {"list"});
  EXPECT_EQ(list.status, 0);
  EXPECT_TRUE(list.out.startsWith(project.dirName())) << list.out.toStdString();
  EXPECT_TRUE(list.out.contains("đã xuất")) << list.out.toStdString();
}

TEST(VexilaCli, InterruptStopsTheJobLikeTheStopButton) {
  QTemporaryDir home;
  dataFolderWithModel(home.path());
  const CliRun created = runCli(home.path(), {"new", speechVideo()});
  ASSERT_EQ(created.status, 0) << created.err.toStdString();
  const QString id = created.out.trimmed();

  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("XDG_DATA_HOME", home.path());
  process.setProcessEnvironment(environment);
  QString progress;
  QObject::connect(&process, &QProcess::readyReadStandardError, [&] {
    const bool first = !progress.contains("Nhận diện giọng nói");
    progress += QString::fromUtf8(process.readAllStandardError());
    if (first && progress.contains("Nhận diện giọng nói")) ::kill(static_cast<pid_t>(process.processId()), SIGINT);
  });
  process.start(VEXILA_CLI_PATH, {"transcribe", id});
  ASSERT_TRUE(process.waitForStarted());
  while (process.state() != QProcess::NotRunning) process.waitForFinished(50);
  progress += QString::fromUtf8(process.readAllStandardError());

  EXPECT_EQ(process.exitCode(), 130) << progress.toStdString();
  EXPECT_TRUE(progress.contains("Đã dừng.")) << progress.toStdString();
  const QDir project(home.filePath("Vexila/projects/" + id));
  EXPECT_FALSE(QFileInfo::exists(project.filePath("audio.f32")));
  const CliRun list = runCli(home.path(), {"list"});
  EXPECT_TRUE(list.out.contains("   0 câu")) << list.out.toStdString();
}

TEST(VexilaCli, InspectPrintsTheEngineReply) {
  QTemporaryDir home;
  const CliRun run = runCli(home.path(), {"inspect", speechVideo()});
  ASSERT_EQ(run.status, 0) << run.err.toStdString();
  const QJsonObject reply = QJsonDocument::fromJson(run.out.toUtf8()).object();
  EXPECT_EQ(reply.value("width").toInt(), 320);
  EXPECT_EQ(reply.value("videoMime").toString(), "video/avc");
  EXPECT_TRUE(reply.value("audioDecodable").toBool());
}

TEST(VexilaCli, RefusalsExitWithTheirStatusAndMessage) {
  QTemporaryDir home;
  QFile notVideo(home.filePath("notes.mp4"));
  ASSERT_TRUE(notVideo.open(QIODevice::WriteOnly));
  notVideo.write("this is not a video");
  notVideo.close();

  struct Case {
    QStringList arguments;
    int status;
    QString message;
  };
  const std::vector<Case> cases = {
      {{"frobnicate"}, 2, "Không có lệnh frobnicate."},
      {{"export"}, 2, "Lệnh export cần mã dự án."},
      {{"export", "nope"}, 1, "Không có dự án nope."},
      {{"new", home.filePath("missing.mp4")}, 1, "Không tìm thấy tệp video"},
      {{"download", "huge"}, 2, "Không có model huge."},
      {{"transcribe", "x", "--language"}, 2, "Thiếu giá trị sau --language."},
      {{"new", notVideo.fileName()}, 1, "File này không có hình ảnh video."},
  };
  for (const Case &c : cases) {
    const CliRun run = runCli(home.path(), c.arguments);
    EXPECT_EQ(run.status, c.status) << c.arguments.join(' ').toStdString();
    EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
  }
  EXPECT_FALSE(QFileInfo::exists(home.filePath("Vexila/projects")) &&
               !QDir(home.filePath("Vexila/projects")).isEmpty(QDir::Dirs | QDir::NoDotAndDotDot));
}

}  // namespace
