// Every common container and codec that the input check lets through goes through inspection,
// audio extraction and a burn-in that seeks into the middle of the source.
#include "burn_in_fixtures.h"
#include "media/audio_extractor.h"
#include "media/burn_in.h"
#include "media/media_inspector.h"
#include "media_fixtures.h"

#include <QDir>

#include <cmath>
#include <gtest/gtest.h>

using namespace vexila;
using namespace vexila::media;
using namespace burnin_test;
using Json = nlohmann::ordered_json;

namespace {

struct ContainerCase {
  const char *file;
  QStringList codecs;  // ffmpeg arguments for the video and the sound
  bool sound = true;
  const char *size = "320x240";
  // Every frame for 2 s, then every third: the frame rate drops mid-stream.
  bool variableRate = false;
};

void PrintTo(const ContainerCase &c, std::ostream *out) { *out << c.file; }

const QStringList kH264 = {"-c:v", "libx264", "-g", "12", "-pix_fmt", "yuv420p"};

// 6 s: blue for 3 s, then green; a 440 Hz tone throughout.
std::string sourceClip(const ContainerCase &c) {
  // The colour source makes even sizes only: an odd size is scaled to.
  const QString colours =
      QString("color=c=blue:s=320x240:r=25:d=3[a];color=c=green:s=320x240:r=25:d=3[b];[a][b]concat,scale=s=%1")
          .arg(c.size);
  QStringList arguments = {"-f", "lavfi", "-i", colours};
  if (c.sound)
    arguments << "-f"
              << "lavfi"
              << "-i"
              << "sine=f=440:r=44100:d=6";
  if (c.variableRate)
    arguments << "-vf"
              << "select='lt(n,50)+not(mod(n,3))'"
              << "-fps_mode"
              << "vfr";
  arguments << c.codecs << (c.sound ? QStringList{} : QStringList{"-an"});
  return clip(QString("table-") + c.file, arguments);
}

class ContainerTable : public ::testing::TestWithParam<ContainerCase> {
 protected:
  QString folder = scratchFolder();
  void TearDown() override { QDir(folder).removeRecursively(); }
};

TEST_P(ContainerTable, IsInspectedExtractedAndBurnedIn) {
  const ContainerCase &c = GetParam();
  const std::string source = sourceClip(c);

  const ChannelValue facts = inspect(source);
  EXPECT_TRUE(facts["videoDecodable"].get<bool>());
  EXPECT_EQ(QString("%1x%2").arg(facts["width"].get<int>()).arg(facts["height"].get<int>()), c.size);
  EXPECT_NEAR(facts["durationMs"].get<double>(), 6000, 150);
  EXPECT_EQ(facts["audioDecodable"].get<bool>(), c.sound);

  if (c.sound) {
    const std::string audio = (folder + "/audio.f32").toStdString();
    const std::int64_t samples = AudioExtractor(source, audio).run();
    EXPECT_NEAR(double(samples) / AudioExtractor::sampleRate, 6.0, 0.15);
  }

  // Two kept ranges: the second starts in the green half, so the burn-in must seek there.
  const std::string output = (folder + "/subtitled.mp4").toStdString();
  Json arguments{{"input", source}, {"output", output}, {"keep", Json::array({{0, 1000}, {4000, 5000}})}};
  const Json reply = BurnIn(parseBurnInRequest(arguments)).run();
  // A kept range is held to the video stream's span, which may start a few milliseconds late.
  EXPECT_NEAR(reply["durationMs"].get<double>(), 2000, 30);
  const VideoFacts made = probeVideo(output);
  EXPECT_NEAR(made.durationSeconds, 2.0, 0.1);
  if (c.sound) {
    EXPECT_NEAR(audioDuration(output), 2.0, 0.1);
  }
  const QColor early = frame(output, int(made.frames / 4)).pixelColor(100, 100);
  const QColor late = frame(output, int(made.frames * 3 / 4)).pixelColor(100, 100);
  EXPECT_GT(early.blue(), 200) << early.name().toStdString();
  EXPECT_GT(late.green(), 100) << late.name().toStdString();
  EXPECT_LT(late.blue(), 60) << late.name().toStdString();
}

const QStringList kAac = {"-c:a", "aac"};
const QStringList kMp3 = {"-c:a", "libmp3lame"};
const QStringList kOpus = {"-c:a", "libopus"};
const QStringList kPcm = {"-c:a", "pcm_s16le"};

INSTANTIATE_TEST_SUITE_P(
    CommonVideos, ContainerTable,
    ::testing::Values(
        ContainerCase{"h264.mp4", kH264 + kAac},
        ContainerCase{"hevc.mp4",
                      QStringList{"-c:v", "libx265", "-tag:v", "hvc1", "-x265-params", "log-level=error"} + kAac},
        ContainerCase{"mpeg4.mp4", QStringList{"-c:v", "mpeg4"} + kAac},
        ContainerCase{"av1.mp4", QStringList{"-c:v", "libaom-av1", "-cpu-used", "8", "-g", "12"} + kAac},
        ContainerCase{"h264.mov", kH264 + kPcm}, ContainerCase{"mjpeg.mov", QStringList{"-c:v", "mjpeg"} + kPcm},
        ContainerCase{"h264.mkv", kH264 + kOpus},
        ContainerCase{"hevc.mkv",
                      QStringList{"-c:v", "libx265", "-x265-params", "log-level=error"} + QStringList{"-c:a", "flac"}},
        ContainerCase{"vp9.webm", QStringList{"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8"} + kOpus},
        ContainerCase{"mpeg4.avi", QStringList{"-c:v", "mpeg4"} + kMp3}, ContainerCase{"h264.avi", kH264 + kMp3},
        ContainerCase{"mjpeg.avi", QStringList{"-c:v", "mjpeg"} + kPcm},
        ContainerCase{"h264.ts", QStringList{"-c:v", "libx264", "-pix_fmt", "yuv420p"} + kAac},
        ContainerCase{"mpeg2.ts", QStringList{"-c:v", "mpeg2video"} + kAac}, ContainerCase{"h264.flv", kH264 + kAac},
        ContainerCase{"flv1.flv", QStringList{"-c:v", "flv1"} + kMp3}, ContainerCase{"silent-h264.mkv", kH264, false},
        ContainerCase{"silent-mpeg4.avi", {"-c:v", "mpeg4"}, false},
        ContainerCase{"odd-h264.mkv", QStringList{"-c:v", "libx264", "-pix_fmt", "yuv444p"} + kAac, true, "321x241"},
        ContainerCase{"odd-mjpeg.avi", QStringList{"-c:v", "mjpeg"} + kPcm, true, "321x241"},
        ContainerCase{"vfr-h264.mkv", kH264 + kAac, true, "320x240", true},
        ContainerCase{"vfr-h264.mp4", kH264 + kAac, true, "320x240", true}),
    [](const ::testing::TestParamInfo<ContainerCase> &test) {
      return QString(test.param.file).replace('.', '_').replace('-', '_').toStdString();
    });

}  // namespace
