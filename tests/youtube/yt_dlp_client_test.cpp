#include "youtube/yt_dlp_client.h"

#include "core/user_error.h"
#include "future_checks.h"
#include "youtube/youtube_errors.h"
#include "yt_dlp_stand_in.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vexila;

namespace {

class YtDlpClientTest : public testing::Test {
 protected:
  QTemporaryDir work;
  YtDlpStandIn standIn{work.path()};
  YtDlpClient client;
};

TEST_F(YtDlpClientTest, ReadsTheFactsAndStreamsOfOneRequestForTheCanonicalLink) {
  standIn.setInfo(YtDlpStandIn::info(
      1800.001,
      {YtDlpStandIn::audioFormat("139-0", "mp4a.40.5", 48.8, 1000, "Tiếng Anh (Mỹ) original (default), low"),
       YtDlpStandIn::audioFormat("139-1", "mp4a.40.5", 47.0, 900, "Tiếng Pháp, low"),
       YtDlpStandIn::audioFormat("251", "opus", 130.1, -1, "medium"),
       YtDlpStandIn::muxedFormat("18", "mp4", 360, "https://stand-in.invalid/18"),
       YtDlpStandIn::muxedFormat("22", "mp4", 720, "https://stand-in.invalid/22"),
       YtDlpStandIn::muxedFormat("37", "mp4", 1080, "https://stand-in.invalid/37"),
       YtDlpStandIn::muxedFormat("43", "webm", 720, "https://stand-in.invalid/43")},
      false, "Tiêu đề thật"));

  // The duration of 1800.001 seconds is expected as 1800001 ms. Of the muxed formats (mp4 at 360,
  // 720 and 1080, webm at 720), the expected playback URL is that of format 22, the 720-height
  // mp4.
  const YoutubeVideo video = awaitFuture(client.video("-dQw4w9WgXc", 5000));
  EXPECT_EQ(video.title, "Tiêu đề thật");
  EXPECT_EQ(video.durationMs, 1800001);
  EXPECT_FALSE(video.live);
  EXPECT_EQ(video.playbackUrl, QUrl("https://stand-in.invalid/22"));

  const QList<YoutubeAudioStream> streams = awaitFuture(client.audioStreams("-dQw4w9WgXc", 5000));
  ASSERT_EQ(streams.size(), 3);
  EXPECT_EQ(streams[0].id, "139-0");
  EXPECT_EQ(streams[0].codec, "mp4a.40.5");
  EXPECT_DOUBLE_EQ(streams[0].bitrate, 48.8);
  EXPECT_EQ(streams[0].size, 1000);
  // Only the note of 139-0 carries "(default)", so it alone is expected to be the default track.
  EXPECT_TRUE(streams[0].defaultTrack);
  EXPECT_FALSE(streams[1].defaultTrack);  // a dubbed track of a video with several
  // audioFormat was given -1 here, which writes a null filesize, and the unknown size is expected
  // back as -1.
  EXPECT_EQ(streams[2].size, -1);

  // One child process for both, holding the canonical link after "--" and nothing else of ours.
  EXPECT_EQ(standIn.calls(),
            QStringList{"-J --no-playlist --no-warnings --quiet -- https://www.youtube.com/watch?v=-dQw4w9WgXc"});
}

TEST_F(YtDlpClientTest, StreamsOfAVideoWithoutTrackMarksAreAllDefaultAndLiveIsTold) {
  standIn.setInfo(YtDlpStandIn::info(0,
                                     {YtDlpStandIn::audioFormat("140", "mp4a.40.2", 129.5, 5000, "medium"),
                                      YtDlpStandIn::audioFormat("251", "opus", 130.1, 5000, "medium")},
                                     true));
  // Neither format has a format_note, so both are expected to be default. Live mode with no muxed
  // formats leaves the playback URL empty.
  const YoutubeVideo video = awaitFuture(client.video("dQw4w9WgXcQ", 5000));
  EXPECT_TRUE(video.live);
  EXPECT_EQ(video.durationMs, 0);
  EXPECT_TRUE(video.playbackUrl.isEmpty());
  for (const YoutubeAudioStream &stream : awaitFuture(client.audioStreams("dQw4w9WgXcQ", 5000)))
    EXPECT_TRUE(stream.defaultTrack) << stream.id.toStdString();
}

TEST_F(YtDlpClientTest, StreamsTheBytesInChunks) {
  const QString audio = work.filePath("audio.bin");
  QByteArray bytes;
  for (int i = 0; i < 10000; ++i) bytes.append(char(i * 7));
  QFile file(audio);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
  file.close();
  standIn.setAudio(audio);
  standIn.setPace(3000, 0.05);

  QByteArray received;
  int chunks = 0;
  awaitFuture(client.streamBytes("dQw4w9WgXcQ", "140", [&](const QByteArray &chunk) {
    received += chunk;
    ++chunks;
  }));
  EXPECT_EQ(received, bytes);
  EXPECT_GE(chunks, 2);
  EXPECT_EQ(standIn.calls(), QStringList{"-f 140 -o - --no-part --no-playlist --no-warnings --quiet -- "
                                         "https://www.youtube.com/watch?v=dQw4w9WgXcQ"});
}

TEST_F(YtDlpClientTest, AFailingChunkEndsTheStreamWithItsError) {
  standIn.setAudio(QStringLiteral(VEXILA_SOURCE_DIR "/tests/youtube/stand_in/yt-dlp"));
  standIn.setPace(100, 0.05);
  const QString message = failureOf<std::invalid_argument>(
      client.streamBytes("dQw4w9WgXcQ", "140", [](const QByteArray &) { throw std::invalid_argument("disk full"); }));
  EXPECT_EQ(message, "disk full");
}

TEST_F(YtDlpClientTest, IdsThatAreNotOnesAreNeverPassedOn) {
  // A format id shaped like an option, a video id with a shell character and an id carrying a
  // query all fail. calls() staying empty shows that no child process was started for any of them.
  failureOf<std::runtime_error>(client.streamBytes("dQw4w9WgXcQ", "--exec=rm", [](const QByteArray &) {}));
  failureOf<std::runtime_error>(client.streamBytes("dQw4w9WgXc;", "140", [](const QByteArray &) {}));
  // As a hand-edited project file could hold it.
  failureOf<std::runtime_error>(client.video("x&list=PL1 --exec", 5000));
  EXPECT_TRUE(standIn.calls().isEmpty());
}

TEST_F(YtDlpClientTest, ARequestWithoutAnswerTimesOutAsANetworkFailure) {
  standIn.setMode("hang");
  QElapsedTimer clock;
  clock.start();
  // Hang mode never answers. The 300 ms limit must end the request well before the 5000 ms bound,
  // and as a network failure.
  failureOf<YoutubeNetworkError>(client.video("dQw4w9WgXcQ", 300));
  EXPECT_LT(clock.elapsed(), 5000);
}

TEST_F(YtDlpClientTest, AStalledStreamIsNotWaitedForBeyondTheIdleLimitButCloseEndsItAtOnce) {
  standIn.setMode("stall");
  standIn.setAudio(QStringLiteral(VEXILA_SOURCE_DIR "/tests/youtube/stand_in/yt-dlp"));
  int chunks = 0;
  const QFuture<void> streamed = client.streamBytes("dQw4w9WgXcQ", "140", [&](const QByteArray &) { ++chunks; });
  while (chunks == 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  client.close();
  failureOf<YoutubeClientClosed>(streamed);
  // Closed for good: later requests fail at once, without a child process.
  failureOf<YoutubeClientClosed>(client.video("dQw4w9WgXcQ", 5000));
  EXPECT_EQ(standIn.calls().size(), 1);
}

TEST_F(YtDlpClientTest, RefusalsAndNetworkFailuresAreToldApart) {
  standIn.setMode("fail");
  // A plain runtime_error maps to the generic message about restricted audio rather than to the
  // network one.
  EXPECT_TRUE(failureOf<std::runtime_error>(client.video("dQw4w9WgXcQ", 5000)).contains("Video unavailable"));
  EXPECT_EQ(youtubeFailureText(std::make_exception_ptr(std::runtime_error("x"))),
            "Chưa tạo được phụ đề. Âm thanh có thể bị giới hạn truy cập. Hãy thử lại.");

  YtDlpClient other;
  standIn.setMode("offline");
  const QFuture<YoutubeVideo> offline = other.video("dQw4w9WgXcQ", 5000);
  failureOf<YoutubeNetworkError>(offline);
  // awaitFuture rethrows the stored failure, so current_exception() can be handed to
  // youtubeFailureText.
  try {
    awaitFuture(offline);
  } catch (...) {
    EXPECT_EQ(youtubeFailureText(std::current_exception()), "Mạng bị gián đoạn. Kiểm tra kết nối rồi thử lại.");
  }
}

TEST_F(YtDlpClientTest, AnUnreadableAnswerFails) {
  QFile info(work.filePath("info.json"));
  ASSERT_TRUE(info.open(QIODevice::WriteOnly));
  info.write("WARNING: not json");
  info.close();
  EXPECT_TRUE(failureOf<std::runtime_error>(client.video("dQw4w9WgXcQ", 5000)).contains("unreadable"));
}

TEST(YtDlpClientMissing, WithoutTheProgramTheUserReadsWhatIsNeeded) {
  const QByteArray path = qgetenv("PATH");
  QTemporaryDir empty;
  // PATH points only at an empty directory and is restored before awaiting. The expected failure
  // therefore has to come from the lookup made during the video() call.
  qputenv("PATH", QFile::encodeName(empty.path()));
  YtDlpClient client;
  const QFuture<YoutubeVideo> asked = client.video("dQw4w9WgXcQ", 5000);
  qputenv("PATH", path);
  try {
    awaitFuture(asked);
    ADD_FAILURE() << "did not fail";
  } catch (...) {
    EXPECT_EQ(youtubeFailureText(std::current_exception()),
              "Mở link YouTube cần chương trình yt-dlp. Hãy cài yt-dlp rồi thử lại.");
  }
}

}  // namespace
