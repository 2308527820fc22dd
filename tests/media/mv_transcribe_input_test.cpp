// mv-transcribe reads any audio or video through FFmpeg exactly as the application extracts
// it, and its subtitle writers carry the cues of its JSON.
#include "media/audio_extractor.h"
#include "media_fixtures.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace vexila::media;

namespace {

// A small model file from the fixtures folder.
const QString kModel = QStringLiteral(VEXILA_FIXTURES_DIR "/models/tiny-random-q5_1.bin");

// Runs the tool with the fixed model and JSON output and parses its stdout. A timeout or non-zero
// exit is recorded as a failure, but parsing still runs.
nlohmann::json transcribe(const QStringList &arguments) {
  QProcess tool;
  tool.start(MV_TRANSCRIBE_PATH, QStringList{"--model", kModel, "--no-fallback", "--json"} + arguments);
  EXPECT_TRUE(tool.waitForFinished(120000));
  EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
  return nlohmann::json::parse(tool.readAllStandardOutput().toStdString());
}

TEST(MvTranscribeInput, AVideoGivesTheCuesOfTheApplicationsExtractedAudio) {
  const std::string video = fixtures::path("speech_like.mp4");
  const std::string folder = fixtures::scratchDir("mv_transcribe_input");
  const std::string samples = folder + "/audio.f32";
  // Writes the samples the application would extract, so the tool can be fed them directly.
  AudioExtractor(video, samples).run();

  const QString stem = QString::fromStdString(folder + "/out");
  const nlohmann::json fromVideo = transcribe({"--file", QString::fromStdString(video), "-osrt", "-of", stem});
  const nlohmann::json fromSamples = transcribe({"--file", QString::fromStdString(samples)});
  ASSERT_FALSE(fromVideo["segments"].empty());
  // Feeding the video and feeding the extracted samples must give identical segments.
  EXPECT_EQ(fromVideo["segments"], fromSamples["segments"]);

  QFile srt(stem + ".srt");
  ASSERT_TRUE(srt.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(srt.readAll());
  // SRT times are HH:MM:SS,mmm; for example, 00:01:02,345 becomes 62345 ms.
  static const QRegularExpression time("(\\d\\d):(\\d\\d):(\\d\\d),(\\d\\d\\d)");
  QList<qint64> times;
  for (auto it = time.globalMatch(text); it.hasNext();) {
    const auto m = it.next();
    times.append(m.captured(1).toLongLong() * 3600000 + m.captured(2).toLongLong() * 60000 +
                 m.captured(3).toLongLong() * 1000 + m.captured(4).toLongLong());
  }
  // Each cue contributes a start and an end time, so there are twice as many times as segments.
  ASSERT_EQ(times.size(), qsizetype(2 * fromVideo["segments"].size()));
  for (size_t i = 0; i < fromVideo["segments"].size(); ++i) {
    EXPECT_EQ(times[2 * i], fromVideo["segments"][i]["startMs"].get<qint64>());
    EXPECT_EQ(times[2 * i + 1], fromVideo["segments"][i]["endMs"].get<qint64>());
    // The cue text must appear somewhere in the SRT file.
    EXPECT_TRUE(text.contains(QString::fromStdString(fromVideo["segments"][i]["text"].get<std::string>())));
  }
}

}  // namespace
