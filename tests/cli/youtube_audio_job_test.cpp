/*
 * Tests YoutubeAudioJob, which fetches a YouTube link's facts and audio through yt-dlp, converts
 * the audio with the media engine, recognises it, and reports each stage through a status
 * callback. The fixture points TMPDIR at a temporary folder so the job's youtube_audio_* working
 * folders can be listed. It also records every engine method the channel forwards and offers hooks
 * on extraction and on each status. Tests set the formats and pace that YtDlpStandIn offers, then
 * check the chosen stream, the status sequence, refusals, cancellation at each stage, deletion
 * mid-download, and that no working folder remains.
 */
#include "youtube/youtube_audio_job.h"

#include "../youtube/future_checks.h"
#include "../youtube/yt_dlp_stand_in.h"
#include "core/method_channel.h"
#include "core/project.h"
#include "core/project_store.h"
#include "core/video_engine_client.h"
#include "media/video_engine.h"
#include "pipeline_fixture.h"
#include "speech/model_store.h"
#include "speech/transcribe_job.h"
#include "youtube/youtube_errors.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace vexila;

namespace {

using namespace pipeline_fixture;

// The speech clip's sound track as YouTube serves an audio-only stream: AAC in an MP4 container.
QString speechAudio() {
  // Built once per build tree and then reused; ffmpeg copies the speech video's audio stream
  // without re-encoding it.
  const QString audio = QStringLiteral(VEXILA_BINARY_DIR "/test-media/pipeline/speech-aac.m4a");
  if (QFile::exists(audio)) return audio;
  // Writing to a name that carries the process id and renaming afterwards means another test
  // process never opens a half-written file under the final name.
  const QString partial = audio + ".partial-" + QString::number(QCoreApplication::applicationPid()) + ".m4a";
  run("ffmpeg", {"-y", "-v", "error", "-i", speechVideo(), "-vn", "-c:a", "copy", partial});
  QFile::rename(partial, audio);
  return audio;
}

// One status report: its text and, when the stage can measure it, the fraction done.
struct Status {
  QString text;
  std::optional<double> fraction;
};

// The job against the stand-in yt-dlp, the real media engine (behind a channel handler that
// records the calls it forwards) and the random-weight test model.
class YoutubeAudioJobTest : public testing::Test {
 protected:
  void SetUp() override {
    application();
    // TMPDIR is set before the job runs so that its working folders appear under _tmp, where
    // leftovers() looks.
    qputenv("TMPDIR", QFile::encodeName(_tmp.path()));
    _data = dataFolderWithModel(_home.path());
    _models = std::make_unique<ModelStore>(
        _data, [] { return QStringLiteral("ggml-base-q5_1.bin"); }, testCatalogue());
    _standIn.setAudio(speechAudio());
    _audioBytes = QFileInfo(speechAudio()).size();
    // Every engine call is recorded by name; on extractAudio, the _onExtract hook runs before the
    // call is passed on to the real engine.
    MethodChannel(VideoEngineClient::channelName, MethodChannel::Side::Platform)
        .setMethodCallHandler([this](const MethodCall &call, ReplySink reply) {
          _engineCalls.append(QString::fromStdString(call.method));
          if (call.method == "extractAudio" && _onExtract) _onExtract();
          _engine.handle(call, std::move(reply));
        });
  }
  void TearDown() override {
    // The handler is cleared before the fixture's engine member is destroyed, since TearDown runs
    // ahead of the destructor.
    MethodChannel(VideoEngineClient::channelName, MethodChannel::Side::Platform).setMethodCallHandler(nullptr);
    qunsetenv("TMPDIR");
  }

  QFuture<YoutubeAudioResult> start(YoutubeAudioJob &job) {
    // Asks for Vietnamese with the store's preferred model; each status is recorded first and then
    // passed to _onStatus if a test has set one.
    return job.run(
        "vi", *_models->preferred(), *_models,
        [this](const QString &text, std::optional<double> fraction) {
          _statuses.append({text, fraction});
          if (_onStatus) _onStatus(text, fraction);
        },
        "dQw4w9WgXcQ");
  }

  // The temporary folders the job left.
  QStringList leftovers() const { return QDir(_tmp.path()).entryList({"youtube_audio_*"}, QDir::AllEntries); }

  // Only yt-dlp calls that start with -f count as downloads; all other calls are left out.
  QStringList downloads() const { return _standIn.calls().filter(QRegularExpression("^-f ")); }

  QTemporaryDir _home;
  QTemporaryDir _tmp;
  QTemporaryDir _work;
  QString _data;
  std::unique_ptr<ModelStore> _models;
  // Declared after _work because members are initialised in declaration order and this one needs
  // _work's path.
  YtDlpStandIn _standIn{_work.path()};
  qint64 _audioBytes = 0;
  media::VideoEngine _engine;
  QStringList _engineCalls;
  std::function<void()> _onExtract;
  std::function<void(const QString &, std::optional<double>)> _onStatus;
  QList<Status> _statuses;
};

TEST_F(YoutubeAudioJobTest, RecognisesTheSmallestAacStreamOfTheDefaultTrackAndRemovesItsFolder) {
  _standIn.setPace(4096, 0.01);
  // Of the four formats, 251 is Opus and 139-1 is on the English track. Of the two AAC streams on
  // the default Vietnamese track, 139-0 at 48.8 is smaller than 140 at 129.5, so 139-0 must be the
  // one downloaded.
  _standIn.setInfo(YtDlpStandIn::info(
      6.0, {YtDlpStandIn::audioFormat("251", "opus", 20, 999, "Tiếng Việt (default)"),
            YtDlpStandIn::audioFormat("140", "mp4a.40.2", 129.5, 999, "Tiếng Việt (default)"),
            YtDlpStandIn::audioFormat("139-1", "mp4a.40.5", 30, 999, "Tiếng Anh, low"),
            YtDlpStandIn::audioFormat("139-0", "mp4a.40.5", 48.8, _audioBytes, "Tiếng Việt (default), low")}));
  YoutubeAudioJob job;
  const YoutubeAudioResult result = await(start(job));

  EXPECT_EQ(downloads(), QStringList{"-f 139-0 -o - --no-part --no-playlist --no-warnings --quiet -- "
                                     "https://www.youtube.com/watch?v=dQw4w9WgXcQ"});
  EXPECT_EQ(result.durationMs, 6000);
  EXPECT_EQ(result.title, "Bài hát thử");
  EXPECT_FALSE(result.transcript.segments.isEmpty());
  EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
  // No recognition progress is left once the job has finished.
  EXPECT_EQ(job.recognitionProgress(), std::nullopt);

  // The steps in order; the download's fraction climbs from 0 to 1.
  QStringList steps;
  // Consecutive repeats of the same status text collapse into one step.
  for (const Status &status : _statuses)
    if (steps.isEmpty() || steps.last() != status.text) steps.append(status.text);
  EXPECT_EQ(steps, (QStringList{"Đang lấy thông tin video…", "Đang lấy âm thanh tạm…", "Đang chuẩn bị âm thanh…",
                                "Đang nhận diện giọng nói…"}));
  std::vector<double> fractions;
  for (const Status &status : _statuses)
    if (status.text == "Đang lấy âm thanh tạm…") fractions.push_back(status.fraction.value_or(-1));
  // At least three download reports: starting at exactly 0, ending at exactly 1, and never going
  // back.
  ASSERT_GE(fractions.size(), 3u);
  EXPECT_EQ(fractions.front(), 0.0);
  EXPECT_EQ(fractions.back(), 1.0);
  EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));

  // The caller takes the result into the link's project.
  const ProjectPtr project = await(ProjectStore(_data).openYoutube("dQw4w9WgXcQ", "vi"));
  // takeYoutubeResult copies the title, length, model name and cues into the project opened for
  // this link.
  takeYoutubeResult(*project, result, *_models->preferred(), _data);
  EXPECT_EQ(project->name, "Bài hát thử");
  EXPECT_EQ(project->durationMs, 6000);
  EXPECT_EQ(project->model, "ggml-base-q5_1.bin");
  EXPECT_FALSE(project->segments.isEmpty());
}

TEST_F(YoutubeAudioJobTest, AStreamOfUnknownSizeIsAcceptedWithoutFractionAndRecognitionRunsWithoutVad) {
  // The voice-activity model file is deleted first, so recognition has to run without it.
  ASSERT_TRUE(QFile::remove(_models->path(_models->catalogue().voiceActivity)));
  _standIn.setPace(8192, 0);
  // A declared size of -1 means the size is unknown.
  _standIn.setInfo(YtDlpStandIn::info(6.0, {YtDlpStandIn::audioFormat("140", "mp4a.40.2", 129.5, -1)}));
  YoutubeAudioJob job;
  const YoutubeAudioResult result = await(start(job));
  EXPECT_FALSE(result.transcript.segments.isEmpty());
  int measured = 0;
  for (const Status &status : _statuses)
    if (status.fraction) ++measured;
  EXPECT_EQ(measured, 1);  // only the 0 that starts the download
  EXPECT_TRUE(leftovers().isEmpty());
}

struct RefusalCase {
  double seconds;
  bool live;
  QString message;
};

TEST_F(YoutubeAudioJobTest, VideosOutsideTheLimitsAndWithoutAacAudioAreRefused) {
  // Only Opus audio: a video that passes the other checks ends at the stream choice.
  const QString noAac = "Không lấy được âm thanh phù hợp để nhận diện.";
  const QString length = "Tạo phụ đề hỗ trợ video dài từ 1 giây đến 30 phút.";
  // Boundaries: 1800 s and 1 s pass the length check and fail only at the stream choice, while
  // 1800.001, 0.999 and 0 fail on length. A live video of 60 s is refused as a livestream.
  const QList<RefusalCase> cases = {
      {1800.0, false, noAac}, {1800.001, false, length}, {1.0, false, noAac},
      {0.999, false, length}, {0, false, length},        {60, true, "Chưa tạo phụ đề cho livestream đang phát."},
  };
  for (const RefusalCase &refusal : cases) {
    _standIn.setInfo(
        YtDlpStandIn::info(refusal.seconds, {YtDlpStandIn::audioFormat("251", "opus", 130, 5000)}, refusal.live));
    YoutubeAudioJob job;
    EXPECT_EQ(failureOf<YoutubeAudioException>(start(job)), refusal.message) << refusal.seconds;
  }
  // No case gets as far as a download or leaves a working folder behind.
  EXPECT_TRUE(downloads().isEmpty());
  EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(YoutubeAudioJobTest, AStreamThatEndsShortOrBringsNothingIsRefused) {
  // Sending 1000 bytes against the full declared size ends short, and sending 0 bytes with an
  // unknown size (-1) brings nothing. Both give the same message and stop before any conversion.
  for (const qint64 sent : {qint64(1000), qint64(0)}) {
    _standIn.setByteLimit(sent);
    const qint64 declared = sent == 0 ? -1 : _audioBytes;
    _standIn.setInfo(YtDlpStandIn::info(6.0, {YtDlpStandIn::audioFormat("140", "mp4a.40.2", 129.5, declared)}));
    YoutubeAudioJob job;
    EXPECT_EQ(failureOf<YoutubeAudioException>(start(job)), "Âm thanh chưa lấy đủ. Hãy thử lại.") << sent;
  }
  EXPECT_FALSE(_engineCalls.contains("extractAudio"));
  EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(YoutubeAudioJobTest, CancelDuringTheDownloadFailsAsCancelledAndLeavesNoFolder) {
  _standIn.setPace(1024, 0.2);
  _standIn.setInfo(YtDlpStandIn::info(6.0, {YtDlpStandIn::audioFormat("140", "mp4a.40.2", 129.5, _audioBytes)}));
  YoutubeAudioJob job;
  bool folderDuringDownload = false;
  _onStatus = [&](const QString &, std::optional<double> fraction) {
    // The first report with a fraction above 0 shows the download is under way; the working folder
    // is checked at that moment and the job is cancelled from inside the callback.
    if (fraction.value_or(0) <= 0) return;
    folderDuringDownload = !leftovers().isEmpty();
    job.cancel();
  };
  failureOf<TranscribeCancelled>(start(job));
  EXPECT_TRUE(folderDuringDownload);
  EXPECT_TRUE(leftovers().isEmpty());
  EXPECT_FALSE(_engineCalls.contains("extractAudio"));
}

TEST_F(YoutubeAudioJobTest, CancelDuringTheConversionCancelsTheMediaEngineJob) {
  _standIn.setInfo(YtDlpStandIn::info(6.0, {YtDlpStandIn::audioFormat("140", "mp4a.40.2", 129.5, _audioBytes)}));
  YoutubeAudioJob job;
  // The cancel is posted to the event loop so the extractAudio call reaches the engine first;
  // after it, the engine must see cancel and nothing else.
  _onExtract = [&] { QTimer::singleShot(0, [&] { job.cancel(); }); };
  failureOf<TranscribeCancelled>(start(job));
  ASSERT_TRUE(_engineCalls.contains("extractAudio"));
  EXPECT_EQ(_engineCalls.mid(_engineCalls.indexOf("extractAudio")), (QStringList{"extractAudio", "cancel"}));
  EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(YoutubeAudioJobTest, CancelDuringRecognitionStopsIt) {
  _standIn.setInfo(YtDlpStandIn::info(6.0, {YtDlpStandIn::audioFormat("140", "mp4a.40.2", 129.5, _audioBytes)}));
  YoutubeAudioJob job;
  _onStatus = [&](const QString &text, std::optional<double>) {
    // The cancel is posted to the next event loop turn once the recognition status appears.
    if (text == "Đang nhận diện giọng nói…") QTimer::singleShot(0, [&] { job.cancel(); });
  };
  failureOf<TranscribeCancelled>(start(job));
  EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(YoutubeAudioJobTest, DeletingTheJobMidDownloadRemovesItsFolder) {
  _standIn.setPace(1024, 0.2);
  _standIn.setInfo(YtDlpStandIn::info(6.0, {YtDlpStandIn::audioFormat("140", "mp4a.40.2", 129.5, _audioBytes)}));
  auto job = std::make_unique<YoutubeAudioJob>();
  _onStatus = [&](const QString &, std::optional<double> fraction) {
    // The deletion is queued on the event loop rather than done inside the job's own status
    // callback.
    if (fraction.value_or(0) > 0) QTimer::singleShot(0, [&] { job.reset(); });
  };
  const QFuture<YoutubeAudioResult> running = start(*job);
  while (job) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  const int statuses = _statuses.size();
  // After that, up to 50 rounds of 20 ms give the workers time to remove the folder.
  for (int i = 0; i < 50 && !leftovers().isEmpty(); ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_TRUE(leftovers().isEmpty());
  EXPECT_EQ(_statuses.size(), statuses);  // nothing reported once the job was gone
  EXPECT_TRUE(running.isCanceled());
}

TEST_F(YoutubeAudioJobTest, ANetworkFailureOfTheClientIsPassedOnUnchanged) {
  // In offline mode the failure reaches the caller as YoutubeNetworkError, with no temporary
  // folder left.
  _standIn.setMode("offline");
  YoutubeAudioJob job;
  const QFuture<YoutubeAudioResult> running = start(job);
  failureOf<YoutubeNetworkError>(running);
  EXPECT_TRUE(leftovers().isEmpty());
}

}  // namespace
