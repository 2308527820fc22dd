// Files a user, a crash or an attacker may leave in the data folder, and inputs that are not
// media, through the commands that read them.
#include "pipeline_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

namespace {

using namespace pipeline_fixture;
using Json = nlohmann::ordered_json;

// Extremes of qint64: their difference, or a sum such as kMaxInt + 1500, falls outside the 64-bit
// range, so any timing arithmetic on them is pushed to its limit.
constexpr qint64 kMaxInt = std::numeric_limits<qint64>::max();
constexpr qint64 kMinInt = std::numeric_limits<qint64>::min();

// Makes the parent folders first. ASSERT_TRUE here returns only from this helper, so a failed open
// is reported but the calling test goes on.
void writeFile(const QString &path, const QByteArray &bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  file.write(bytes);
}

// Valid JSON of the given depth. nestedObjects(2) is {"a":{"a":1}}, 13 bytes, and each level adds
// six bytes, so 100 000 levels come to 600 001 bytes.
QByteArray nestedObjects(int levels) {
  return QByteArray("{\"a\":").repeated(levels) + "1" + QByteArray("}").repeated(levels);
}

// A transcribed project whose every number lies far outside what a video can have.
Json absurdProject(const QString &id) {
  // The first segment starts at kMinInt and ends at 1500, which the srt check below expects to be
  // written as a cue from zero to 1.5 s. Each cut pair sits at one end of the range.
  return {{"id", id.toStdString()},
          {"createdAt", "2024-05-01T10:20:30.000"},
          {"width", kMaxInt},
          {"height", kMinInt},
          {"durationMs", kMaxInt},
          {"hookMs", kMinInt},
          {"segments",
           {{{"startMs", kMinInt}, {"endMs", 1500}, {"text", "Xin chào"}},
            {{"startMs", 1500}, {"endMs", kMaxInt}, {"text", "các bạn"}}}},
          {"words", {{{"s", kMinInt}, {"e", kMaxInt}, {"t", "Xin"}}}},
          {"cuts", {{kMinInt, kMinInt + 5}, {kMaxInt - 10, kMaxInt}}}};
}

// dump(1) indents by one space; ordered_json keeps the keys in the order they were written.
QByteArray text(const Json &json) { return QByteArray::fromStdString(json.dump(1)); }

}  // namespace

// Each case writes a readable project named "kept" and then one damaged file. The last case
// overwrites "kept" itself with the absurd numbers, duration included. Every case must still list
// "kept" alone and write its subtitles.
TEST(HostileFiles, DamagedFilesAreLeftOutOrReadAsDefaultsAndNumbersAreHeld) {
  struct Case {
    const char *name;
    const char *file;  // under the data folder
    QByteArray content;
  };
  const std::vector<Case> cases{
      {"project nested 100 000 deep", "projects/deep/project.json", nestedObjects(100000)},
      {"settings nested 100 000 deep", "settings.json", nestedObjects(100000)},
      {"settings of nested arrays", "settings.json",
       QByteArray("[").repeated(100000) + QByteArray("]").repeated(100000)},
      {"absurd numbers in the project", "projects/kept/project.json", text(absurdProject("kept"))},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh home per case, so no case sees another's files; it is removed when the loop body
    // ends.
    QTemporaryDir home;
    const QString data = home.filePath("Vexila");
    Json kept = absurdProject("kept");
    // Only the duration is sane here; the segment, word and cut times stay at the extremes.
    kept["durationMs"] = 6000;
    writeFile(data + "/projects/kept/project.json", text(kept));
    writeFile(data + "/" + c.file, c.content);

    const CliRun list = runCli(home.path(), {"list"});
    EXPECT_EQ(list.status, 0) << list.err.toStdString();
    EXPECT_TRUE(list.out.startsWith("kept ")) << list.out.toStdString();
    // One line only: the project in "deep" is left out of the listing rather than shown or failing
    // the command.
    EXPECT_EQ(list.out.count('\n'), 1) << list.out.toStdString();

    const CliRun srt = runCli(home.path(), {"srt", "kept"});
    ASSERT_EQ(srt.status, 0) << srt.err.toStdString();
    // srt prints the path of the file it wrote.
    QFile written(srt.out.trimmed());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The first cue runs from zero to 1.5 s even though its start is kMinInt, and SRT lines end
    // with CRLF.
    EXPECT_TRUE(written.readAll().startsWith("1\r\n00:00:00,000 --> 00:00:01,500\r\nXin chào"));
  }
}

// Starts from a project made by "new" from the real clip and replaces its timing, hook and style
// numbers. Export must still finish with status 0 and give a file longer than 5 s, the clip being
// 6 s long.
TEST(HostileFiles, ExportOfAProjectWithAbsurdNumbersEnds) {
  QTemporaryDir home;
  dataFolderWithModel(home.path());
  const CliRun created = runCli(home.path(), {"new", speechVideo()});
  ASSERT_EQ(created.status, 0) << created.err.toStdString();
  const QString id = created.out.trimmed();
  const QString file = home.filePath("Vexila/projects/" + id + "/project.json");
  QFile stored(file);
  ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
  Json project = Json::parse(stored.readAll().toStdString());
  stored.close();
  const Json absurd = absurdProject(id);
  // Only these keys come from absurdProject; the id and every other field of the real project
  // stay.
  for (const char *key : {"durationMs", "hookMs", "segments", "words", "cuts"}) project[key] = absurd[key];
  // Width and height go back to the clip's own 320×240.
  project["width"] = 320;
  project["height"] = 240;
  project["hook"] = "Tiêu đề";
  project["style"]["bar"] = "bottom";
  // Style ratios of 1e300 and a position of -1e300 lie far beyond any frame size.
  project["style"]["fontSizeRatio"] = 1e300;
  project["style"]["outlineRatio"] = 1e300;
  project["style"]["position"] = -1e300;
  writeFile(file, text(project));

  const CliRun exported = runCli(home.path(), {"export", id});
  ASSERT_EQ(exported.status, 0) << exported.err.toStdString();
  EXPECT_GT(probeDurationMs(exported.out.trimmed()), 5000);
}

// Each input is named .mp4 but is no media file: a FIFO, an HLS playlist and an ffconcat list, the
// last two pointing at the real clip. Both inspect and new must refuse each one with status 1, a
// message on stderr and nothing on stdout.
TEST(HostileMedia, WhatIsNoMediaFileIsRefusedAtTheInputCheck) {
  QTemporaryDir home;
  const QString video = speechVideo();
  const QString pipe = home.filePath("pipe.mp4");
  // Opening a FIFO for reading blocks until a writer opens it, and none ever does here, so a plain
  // blocking read of it would never end.
  ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  const QString playlist = home.filePath("playlist.mp4");
  writeFile(playlist, "#EXTM3U\n#EXT-X-TARGETDURATION:6\n#EXTINF:6,\n" + video.toUtf8() + "\n#EXT-X-ENDLIST\n");
  const QString concat = home.filePath("list.mp4");
  writeFile(concat, "ffconcat version 1.0\nfile '" + video.toUtf8() + "'\n");
  // The model is installed so that a missing model is not the reason for a refusal.
  dataFolderWithModel(home.path());

  for (const QString &input : {pipe, playlist, concat}) {
    SCOPED_TRACE(input.toStdString());
    const CliRun inspected = runCli(home.path(), {"inspect", input});
    EXPECT_EQ(inspected.status, 1);
    EXPECT_FALSE(inspected.err.isEmpty());
    EXPECT_TRUE(inspected.out.isEmpty()) << inspected.out.toStdString();

    const CliRun created = runCli(home.path(), {"new", input});
    EXPECT_EQ(created.status, 1);
    EXPECT_FALSE(created.err.isEmpty());
    // A refused new may leave no project folder behind.
    EXPECT_TRUE(QDir(home.filePath("Vexila/projects")).isEmpty(QDir::Dirs | QDir::NoDotAndDotDot));
  }
}

TEST(BadMoments, CtrlCAtAnyMomentStopsTheCommandAndLeavesNoProject) {
  const QString video = speechVideo();
  for (const char *command : {"new", "subtitle"}) {
    SCOPED_TRACE(command);
    QTemporaryDir home;
    dataFolderWithModel(home.path());
    QProcess process;
    // Ignored until the program installs its own handler, so that no Ctrl-C lands before it.
    process.setChildProcessModifier([] { ::signal(SIGINT, SIG_IGN); });
    startCli(process, home.path(), {QString::fromUtf8(command), video});
    ASSERT_TRUE(process.waitForStarted());
    // Ctrl-C again and again, as an impatient user presses it, until the command ends.
    while (!process.waitForFinished(20)) ::kill(static_cast<pid_t>(process.processId()), SIGINT);

    // NormalExit means the program returned an exit code instead of dying of the signal. 130 is
    // 128 plus SIGINT's number 2, the shell's code for an interrupted command.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 130);
    EXPECT_TRUE(QString::fromUtf8(process.readAllStandardError()).contains("Đã dừng."));
    EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
    // AllEntries is stricter than the check for refused inputs: not even a stray file may remain
    // in the projects folder.
    EXPECT_TRUE(QDir(home.filePath("Vexila/projects")).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot));
  }
}

// A symlink named as the command's temporary file points at /dev/full, where every write fails
// with ENOSPC. The command must fail with status 1 and end its stderr with its own sentence.
TEST(BadMoments, AFullDiskIsToldInOneVietnameseSentence) {
  struct Case {
    const char *command;
    const char *blockedFile;  // its temporary file leads to a device that is always full
    const char *message;
  };
  const std::vector<Case> cases{
      {"srt", "subtitles.srt.tmp",
       "Bộ nhớ máy đã đầy nên chưa lưu được tệp phụ đề SRT. Hãy giải phóng dung lượng rồi thử lại."},
      {"transcribe", "project.json.tmp",
       "Bộ nhớ máy đã đầy nên chưa lưu được dự án. Hãy giải phóng dung lượng rồi thử lại."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.command);
    QTemporaryDir home;
    dataFolderWithModel(home.path());
    const CliRun created = runCli(home.path(), {"new", speechVideo()});
    ASSERT_EQ(created.status, 0) << created.err.toStdString();
    const QString id = created.out.trimmed();
    const QDir project(home.filePath("Vexila/projects/" + id));
    const QString file = project.filePath("project.json");
    QFile stored(file);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    Json json = Json::parse(stored.readAll().toStdString());
    stored.close();
    // One segment with text, so that each command has something to write.
    json["segments"] = Json::parse(R"([{"startMs":0,"endMs":1500,"text":"Xin chào"}])");
    writeFile(file, text(json));
    // The link is made before the run, so the program's temporary file is opened through it.
    ASSERT_TRUE(QFile::link("/dev/full", project.filePath(c.blockedFile)));

    const CliRun run = runCli(home.path(), {c.command, id});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.trimmed().endsWith(QString::fromUtf8(c.message))) << run.err.toStdString();
    // The system's own wording for ENOSPC must not reach the user.
    EXPECT_FALSE(run.err.contains("No space")) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    // After the failure the temporary path is no longer the link: the program removed or replaced
    // it.
    EXPECT_FALSE(QFileInfo(project.filePath(c.blockedFile)).isSymLink());
  }
}
