/*
 * End-to-end tests of vexila-cli, run as a child process over a fresh temporary home folder per
 * test through the pipeline_fixture helpers. Each test checks the exit status, standard output and
 * standard error, and the project folders under Vexila/projects. The tests cover subtitling,
 * interruption, engine inspection, refused commands, option checks made before any work, where
 * outputs go and in which format, model names, and the common video containers.
 */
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

TEST(VexilaCli, SubtitleTurnsAVideoIntoAnMp4AndAnSrt) {
  QTemporaryDir home;
  dataFolderWithModel(home.path());
  const CliRun run = runCli(home.path(), {"subtitle", speechVideo(), "--srt"});
  ASSERT_EQ(run.status, 0) << run.err.toStdString();
  // Standard output holds one path per line; --srt adds the subtitle file after the video.
  const QStringList paths = run.out.trimmed().split('\n');
  ASSERT_EQ(paths.size(), 2) << run.out.toStdString();
  EXPECT_TRUE(paths[0].endsWith("/subtitled.mp4"));
  EXPECT_TRUE(paths[1].endsWith("/subtitles.srt"));
  // The subtitled video should last 6000 ms, within 150 ms.
  EXPECT_NEAR(probeDurationMs(paths[0]), 6000, 150);
  EXPECT_TRUE(QFileInfo::exists(paths[1]));
  const QDir project = QFileInfo(paths[0]).dir();
  // Intermediate files are expected to be gone from the project folder after a successful run.
  for (const char *leftover : {"audio.f32", "cues", "subtitled.tmp.mp4"}) {
    EXPECT_FALSE(QFileInfo::exists(project.filePath(leftover))) << leftover;
  }

  const CliRun list = runCli(home.path(), {"list"});
  EXPECT_EQ(list.status, 0);
  // The first line of the list starts with the new project's folder name.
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
  QString progress;
  // `first` is taken before the new chunk is appended, so SIGINT is sent once, on the chunk that
  // first brings in the speech-recognition step.
  QObject::connect(&process, &QProcess::readyReadStandardError, [&] {
    const bool first = !progress.contains("Nhận diện giọng nói");
    progress += QString::fromUtf8(process.readAllStandardError());
    if (first && progress.contains("Nhận diện giọng nói")) ::kill(static_cast<pid_t>(process.processId()), SIGINT);
  });
  startCli(process, home.path(), {"transcribe", id});
  ASSERT_TRUE(process.waitForStarted());
  while (process.state() != QProcess::NotRunning) process.waitForFinished(50);
  progress += QString::fromUtf8(process.readAllStandardError());

  // 130 is 128 plus SIGINT's number, 2.
  EXPECT_EQ(process.exitCode(), 130) << progress.toStdString();
  EXPECT_TRUE(progress.contains("Đã dừng.")) << progress.toStdString();
  const QDir project(home.filePath("Vexila/projects/" + id));
  // After the interrupt the extracted audio is gone and the project lists 0 cues.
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
  // Usage errors exit with 2; a missing project, a missing file or a file with no video exits with
  // 1.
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
  // Passes when the projects folder is absent or holds no subfolders, so no refused command left a
  // project behind.
  EXPECT_FALSE(QFileInfo::exists(home.filePath("Vexila/projects")) &&
               !QDir(home.filePath("Vexila/projects")).isEmpty(QDir::Dirs | QDir::NoDotAndDotDot));
}

QStringList projectFolders(const QString &home) {
  return QDir(home + "/Vexila/projects").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
}

TEST(VexilaCli, ChecksEveryOptionBeforeAnyWork) {
  QTemporaryDir home;
  dataFolderWithModel(home.path());
  // A 320 × 240 video offers its own size only: 720p is refused with the sizes it has.
  const CliRun run = runCli(home.path(), {"subtitle", speechVideo(), "--size", "720p"});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.err.contains("Video này không có cỡ 720p. Các cỡ có: 240p hoặc full.")) << run.err.toStdString();
  // No recognition step is reported, so the size was refused before any work began.
  EXPECT_FALSE(run.err.contains("Nhận diện")) << run.err.toStdString();
  EXPECT_TRUE(projectFolders(home.path()).isEmpty());
}

TEST(VexilaCli, SubtitleWithoutCuesLeavesNoProject) {
  QTemporaryDir home;
  dataFolderWithModel(home.path());
  // A video with no speech gives no cues, which fails with 1 and leaves no project folder.
  const CliRun run = runCli(home.path(), {"subtitle", silentVideo()});
  EXPECT_EQ(run.status, 1) << run.err.toStdString();
  EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
  EXPECT_TRUE(projectFolders(home.path()).isEmpty()) << run.err.toStdString();
}

TEST(VexilaCli, OutputsGoWhereTheUserAsksInTheAskedFormat) {
  QTemporaryDir home;
  dataFolderWithModel(home.path());
  const QString ass = home.filePath("clip.ass");
  const CliRun subtitled =
      runCli(home.path(), {"subtitle", speechVideo(), "--language", "vi", "--format", "ass", "-o", ass});
  ASSERT_EQ(subtitled.status, 0) << subtitled.err.toStdString();
  EXPECT_EQ(subtitled.out.trimmed(), ass);
  QFile assFile(ass);
  ASSERT_TRUE(assFile.open(QIODevice::ReadOnly));
  EXPECT_TRUE(assFile.readAll().startsWith("[Script Info]"));
  const QStringList projects = projectFolders(home.path());
  ASSERT_EQ(projects.size(), 1);
  const QString id = projects.first();
  // With only subtitles asked for, no subtitled video is written into the project.
  EXPECT_FALSE(QFileInfo::exists(home.filePath("Vexila/projects/" + id + "/subtitled.mp4")));

  // The list tells projects apart by the video's own name.
  const CliRun list = runCli(home.path(), {"list"});
  EXPECT_TRUE(list.out.contains("chưa xuất") && list.out.contains("speech.mp4")) << list.out.toStdString();

  const QString mp4 = home.filePath("clip.mp4");
  const CliRun exported = runCli(home.path(), {"export", id, "--size", "720p", "-o", mp4});
  // The 320 × 240 video has no 720p size.
  EXPECT_EQ(exported.status, 1);  // not a size this video has
  const CliRun full = runCli(home.path(), {"export", id, "-o", mp4});
  ASSERT_EQ(full.status, 0) << full.err.toStdString();
  EXPECT_EQ(full.out.trimmed(), mp4);
  EXPECT_NEAR(probeDurationMs(mp4), 6000, 150);
  EXPECT_TRUE(runCli(home.path(), {"list"}).out.contains("đã xuất"));

  for (const QString format : {"srt", "vtt", "txt", "json"}) {
    const CliRun subs = runCli(home.path(), {"subs", id, "--format", format});
    ASSERT_EQ(subs.status, 0) << subs.err.toStdString();
    // Each subtitle format is written into the project folder as subtitles.<format>.
    EXPECT_EQ(subs.out.trimmed(), home.filePath("Vexila/projects/" + id + "/subtitles." + format));
    EXPECT_TRUE(QFileInfo(subs.out.trimmed()).size() > 0) << format.toStdString();
  }

  const CliRun deleted = runCli(home.path(), {"delete", id});
  EXPECT_EQ(deleted.status, 0) << deleted.err.toStdString();
  EXPECT_TRUE(projectFolders(home.path()).isEmpty());
  // Deleting removes the project folder but not the exported file outside it.
  EXPECT_TRUE(QFileInfo::exists(mp4));  // what was written outside the project stays
}

TEST(VexilaCli, DownloadKnowsTheShortEnglishNames) {
  QTemporaryDir home;
  dataFolderWithModel(home.path());
  // The short English name, a Vietnamese label and the file name all resolve to the same model
  // file.
  for (const char *name : {"base", "Nhẹ", "ggml-base-q5_1.bin"}) {
    const CliRun run = runCli(home.path(), {"download", name});
    EXPECT_EQ(run.status, 0) << name << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("ggml-base-q5_1.bin")) << run.out.toStdString();
  }
}

// Every common container goes through the whole command, and FFmpeg's own log stays quiet.
TEST(VexilaCli, SubtitleTakesTheCommonContainers) {
  QTemporaryDir home;
  dataFolderWithModel(home.path());
  const QList<std::pair<QString, QStringList>> clips = {
      {"speech-mpeg4.avi", {"-c:v", "mpeg4", "-c:a", "libmp3lame"}},
      {"speech-h264.avi", {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "libmp3lame"}},
      {"speech-h264.ts", {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac"}},
      {"speech-vp9.webm", {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-c:a", "libopus"}},
      {"speech-h264.flv", {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac"}},
      {"speech-mjpeg.mov", {"-c:v", "mjpeg", "-c:a", "pcm_s16le"}},
      {"speech-hevc.mkv", {"-c:v", "libx265", "-x265-params", "log-level=error", "-c:a", "flac"}},
  };
  for (const auto &[file, codecs] : clips) {
    const QString output = home.filePath(file + ".mp4");
    const CliRun run = runCli(home.path(), {"subtitle", speechVideoAs(file, codecs), "--size", "full", "-o", output});
    EXPECT_EQ(run.status, 0) << file.toStdString() << "\n" << run.err.toStdString();
    // FFmpeg's own log lines carry " @ 0x" with a context address; none should reach standard
    // error.
    EXPECT_FALSE(run.err.contains(" @ 0x")) << run.err.toStdString();
    // The duration is probed only when the run succeeded, since otherwise the output may not
    // exist.
    if (run.status == 0) {
      EXPECT_NEAR(probeDurationMs(output), 6000, 150) << file.toStdString();
    }
  }
}

}  // namespace
