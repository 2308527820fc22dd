/*
 * Checks the bench folder scanners against real files in a temporary folder. Model and
 * voice-activity files are told apart by name. Each video is paired with a segments file, and
 * output videos are left out. A remembered choice is kept only while it is still in the list.
 */
#include "speech/bench_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vexila {
namespace {

// Creates an empty file. A failed open stops the test at once.
void touch(const QDir &dir, const QString &name) {
  QFile file(dir.filePath(name));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

TEST(BenchFiles, WhisperFilesAreSortedByKind) {
  QTemporaryDir folder;
  const QDir dir(folder.path());
  for (const char *name :
       {"ggml-small.bin", "b-silero-v6.bin", "a-silero-v5.bin", "talk.wav", "ggml-base.bin", "notes.txt", "intro.wav"})
    touch(dir, name);
  dir.mkdir("folder.bin");
  const WhisperBenchFiles files = whisperBenchFiles(folder.path());
  // Only the first silero file in sorted order becomes the voice-activity model. The other one is
  // listed with the models, and the folder named folder.bin is skipped.
  EXPECT_EQ(files.voiceActivity, dir.filePath("a-silero-v5.bin"));
  EXPECT_EQ(files.models, QStringList({dir.filePath("b-silero-v6.bin"), dir.filePath("ggml-base.bin"),
                                       dir.filePath("ggml-small.bin")}));
  EXPECT_EQ(files.audio, QStringList({dir.filePath("intro.wav"), dir.filePath("talk.wav")}));
  EXPECT_FALSE(whisperBenchFiles(dir.filePath("missing")).voiceActivity.has_value());
}

TEST(BenchFiles, VideosPairWithTheirSegmentsAndOutputsAreNeverOffered) {
  QTemporaryDir folder;
  const QDir dir(folder.path());
  for (const char *name : {"clip_h264.mp4", "clip.segments.json", "talk_hevc.mp4", "talk.segments.json",
                           "out_clip_h264.mp4", "lonely.mp4", "plain.mp4", "plain.segments.json"})
    touch(dir, name);
  // The _h264 and _hevc suffixes are stripped before ".segments.json" is added, but _vp9 is kept.
  EXPECT_EQ(segmentsFileOf("/d/clip_h264.mp4"), "/d/clip.segments.json");
  EXPECT_EQ(segmentsFileOf("/d/clip_hevc.mp4"), "/d/clip.segments.json");
  EXPECT_EQ(segmentsFileOf("/d/clip_vp9.mp4"), "/d/clip_vp9.segments.json");
  // lonely.mp4 has no segments file and out_clip_h264.mp4 is an output, so both are left out. The
  // rest come back in sorted order.
  EXPECT_EQ(burnInVideos(folder.path()),
            QStringList({dir.filePath("clip_h264.mp4"), dir.filePath("plain.mp4"), dir.filePath("talk_hevc.mp4")}));
}

TEST(BenchFiles, AChoiceIsKeptWhileItIsListed) {
  // An unlisted or missing choice falls back to the first entry. An empty list gives no choice at
  // all.
  EXPECT_EQ(keptChoice(QString("b"), {"a", "b"}), "b");
  EXPECT_EQ(keptChoice(QString("c"), {"a", "b"}), "a");
  EXPECT_EQ(keptChoice(std::nullopt, {"a"}), "a");
  EXPECT_FALSE(keptChoice(QString("a"), {}).has_value());
}

}  // namespace
}  // namespace vexila
