/*
 * Runs vexila-cli through runCli against YtDlpStandIn and checks the subtitle and list commands on
 * YouTube links. Each test gets its own home, TMPDIR and work folder. SetUp extracts the speech
 * clip's AAC track with ffmpeg and offers it as a single format 140 of unknown size. Results are
 * read from the exit status, stdout, stderr and the files left in the project and temporary
 * folders.
 */
#include "../youtube/yt_dlp_stand_in.h"
#include "pipeline_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace pipeline_fixture;

// vexila-cli against the stand-in yt-dlp: the AAC sound track of the speech clip as the stream.
class YoutubeCliTest : public testing::Test {
 protected:
  void SetUp() override {
    application();
    qputenv("TMPDIR", QFile::encodeName(_tmp.path()));
    dataFolderWithModel(_home.path());
    const QString audio = _work.filePath("speech.m4a");
    run("ffmpeg", {"-y", "-v", "error", "-i", speechVideo(), "-vn", "-c:a", "copy", audio});
    _standIn.setAudio(audio);
    _standIn.setInfo(YtDlpStandIn::info(6.0, {YtDlpStandIn::audioFormat("140", "mp4a.40.2", 129.5, -1)}));
  }
  void TearDown() override { qunsetenv("TMPDIR"); }

  QTemporaryDir _home;
  QTemporaryDir _tmp;
  QTemporaryDir _work;
  YtDlpStandIn _standIn{_work.path()};
};

TEST_F(YoutubeCliTest, SubtitleOfASharedLinkWritesTheSrtOfItsProject) {
  // A link shared inside surrounding text and carrying a si parameter; every yt-dlp call must
  // still use the plain watch URL.
  const QString shared = "Xem thử nhé: https://youtu.be/dQw4w9WgXcQ?si=abc";
  const CliRun first = runCli(_home.path(), {"subtitle", shared, "--srt"});
  ASSERT_EQ(first.status, 0) << first.err.toStdString();
  // With --srt, stdout carries the path of the SRT that was written.
  const QString srt = first.out.trimmed();
  EXPECT_TRUE(srt.endsWith("/subtitles.srt")) << srt.toStdString();
  QFile file(srt);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // SRT cues are numbered from 1 with CRLF line ends, and the first cue starts within the first
  // minute.
  EXPECT_TRUE(file.readAll().startsWith("1\r\n00:00:")) << srt.toStdString();
  EXPECT_TRUE(first.err.contains("Đang lấy âm thanh tạm…")) << first.err.toStdString();
  const QDir project = QFileInfo(srt).dir();
  // Only project.json and the SRT remain in the project folder, with no audio or other working
  // file.
  EXPECT_EQ(project.entryList(QDir::Files), (QStringList{"project.json", "subtitles.srt"}));
  EXPECT_TRUE(QDir(_tmp.path()).entryList({"youtube_audio_*"}, QDir::AllEntries).isEmpty());
  for (const QString &call : _standIn.calls())
    EXPECT_TRUE(call.endsWith(" -- https://www.youtube.com/watch?v=dQw4w9WgXcQ")) << call.toStdString();

  const CliRun list = runCli(_home.path(), {"list"});
  // list prints the project's folder name first, followed by its title and the 6-second length
  // shown as 0:06.
  EXPECT_TRUE(list.out.startsWith(project.dirName())) << list.out.toStdString();
  EXPECT_TRUE(list.out.contains("Bài hát thử")) << list.out.toStdString();
  EXPECT_TRUE(list.out.contains("0:06")) << list.out.toStdString();

  // The same video again: its project is reused, the subtitles written anew.
  const CliRun again = runCli(_home.path(), {"subtitle", "https://www.youtube.com/watch?v=dQw4w9WgXcQ"});
  ASSERT_EQ(again.status, 0) << again.err.toStdString();
  EXPECT_EQ(again.out.trimmed(), srt);
}

TEST_F(YoutubeCliTest, AVideoThatCannotBeSubtitledLeavesNoProject) {
  // With only Opus offered, the refusal exits with status 1 and creates no project.
  _standIn.setInfo(YtDlpStandIn::info(6.0, {YtDlpStandIn::audioFormat("251", "opus", 130, 5000)}));
  const CliRun refused = runCli(_home.path(), {"subtitle", "https://youtu.be/dQw4w9WgXcQ"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_TRUE(refused.err.contains("Không lấy được âm thanh phù hợp để nhận diện.")) << refused.err.toStdString();
  EXPECT_TRUE(runCli(_home.path(), {"list"}).out.isEmpty());

  // In fail mode, the yt-dlp error text is appended to the message in parentheses.
  _standIn.setMode("fail");
  const CliRun failed = runCli(_home.path(), {"subtitle", "https://youtu.be/dQw4w9WgXcQ"});
  EXPECT_EQ(failed.status, 1);
  EXPECT_TRUE(
      failed.err.contains("Chưa tạo được phụ đề. Âm thanh có thể bị giới hạn truy cập. Hãy thử lại. "
                          "(yt-dlp: ERROR: [youtube] stand-in: Video unavailable)"))
      << failed.err.toStdString();

  const CliRun sized = runCli(_home.path(), {"subtitle", "https://youtu.be/dQw4w9WgXcQ", "--size", "720p"});
  // --size with subtitle on a link exits with status 2, distinct from the refusals' 1.
  EXPECT_EQ(sized.status, 2);
}

}  // namespace
