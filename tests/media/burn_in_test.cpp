/*
 * Tests BurnIn by running it directly on the calling thread. Each test makes source clips and cue
 * pictures with the fixtures, builds a request with parseBurnInRequest, and calls BurnIn::run. The
 * output is then read back through ffprobe and ffmpeg to check frame counts, durations, pixel
 * colours at chosen points, when the sound starts and the order of the MP4 boxes. Failures are
 * checked by the code of the ChannelError thrown. The BurnInRequest tests at the end check only
 * how the channel arguments are read.
 */
#include "media/burn_in.h"

#include "burn_in_fixtures.h"
#include "core/json_read.h"
#include "media_fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

using namespace vexila;

using namespace media;
using namespace burnin_test;
using Json = nlohmann::ordered_json;

namespace {

// Matches the 320×240 size of the clips made here, so a cue picture of this size lines up pixel
// for pixel with the frame.
const QSize kClipSize(320, 240);

// 10 s at 30 fps: blue for 5 s, then green; a 1 kHz tone that starts at 5.5 s.
std::string twoColourClip() {
  // The volume expression keeps the tone silent before 5.5 s and makes it loud after, so the first
  // loud sample marks a known source time. -g 30 puts a keyframe every second.
  return clip("burnin-two-colours.mp4",
              {"-f",
               "lavfi",
               "-i",
               "color=c=blue:s=320x240:r=30:d=5",
               "-f",
               "lavfi",
               "-i",
               "color=c=green:s=320x240:r=30:d=5",
               "-f",
               "lavfi",
               "-i",
               "sine=f=1000:r=48000:d=10",
               "-filter_complex",
               "[0][1]concat=n=2:v=1:a=0[v];[2]volume=volume='if(lt(t,5.5),0,4)':eval=frame[a]",
               "-map",
               "[v]",
               "-map",
               "[a]",
               "-c:v",
               "libx264",
               "-g",
               "30",
               "-pix_fmt",
               "yuv420p",
               "-c:a",
               "aac"});
}

// Left half red with a white band along its left edge, right half blue; `seconds`
// long at `fps`, with sound.
std::string halvesClip(const QString &name, int width, int height, int fps, double seconds,
                       const QStringList &codec = {"-c:v", "libx264", "-pix_fmt", "yuv420p"}) {
  // The first drawbox fills the right half blue from x = width/2, and the second paints a white
  // band width/8 wide at the left. For 320 wide, blue starts at x 160 and white covers x 0 to 39.
  const QString video = QString(
                            "color=c=red:s=%1x%2:r=%3:d=%4,drawbox=x=%5:y=0:w=%5:h=%2:color=blue:t=fill,"
                            "drawbox=x=0:y=0:w=%6:h=%2:color=white:t=fill")
                            .arg(width)
                            .arg(height)
                            .arg(fps)
                            .arg(seconds)
                            .arg(width / 2)
                            .arg(width / 8);
  // -shortest ends the file with whichever of the two streams is shorter.
  return clip(name, QStringList{"-f", "lavfi", "-i", video, "-f", "lavfi", "-i",
                                QString("sine=f=440:r=44100:d=%1").arg(seconds)} +
                        codec + QStringList{"-c:a", "aac", "-shortest"});
}

Json arguments(const std::string &input, const std::string &output) {
  return Json{{"input", input}, {"output", output}};
}

Json cueEntry(const std::string &path, int startMs, int endMs) {
  return Json{{"path", path}, {"startMs", startMs}, {"endMs", endMs}};
}

// Throws ChannelError when the job fails.
Json burnIn(const Json &args) { return BurnIn(parseBurnInRequest(args)).run(); }

// The error code of a burn-in expected to fail.
std::string failureCode(const Json &args, std::string *message = nullptr) {
  // Returns "succeeded" when nothing is thrown, so an unexpected success shows up as a code
  // mismatch. The message is empty when the error has none.
  try {
    burnIn(args);
  } catch (const ChannelError &error) {
    if (message) *message = error.message().value_or("");
    return error.code();
  }
  return "succeeded";
}

bool near(QColor actual, QColor expected) {
  // Allows 40 per channel, enough to absorb the colour drift that yuv420p and lossy coding bring.
  constexpr int tolerance = 40;
  return std::abs(actual.red() - expected.red()) <= tolerance &&
         std::abs(actual.green() - expected.green()) <= tolerance &&
         std::abs(actual.blue() - expected.blue()) <= tolerance;
}

std::string describe(QColor color) {
  return "rgb(" + std::to_string(color.red()) + "," + std::to_string(color.green()) + "," +
         std::to_string(color.blue()) + ")";
}

// Wraps the check so that a failure prints both colours in rgb form.
#define EXPECT_COLOR(actual, expected) \
  EXPECT_PRED2(near, actual, expected) << describe(actual) << " vs " << describe(expected)

class BurnInTest : public ::testing::Test {
 protected:
  // A new folder for each test, removed in TearDown. The cached clips live under test-media and
  // are kept.
  QString folder = scratchFolder();
  std::string output = (folder + "/subtitled.tmp.mp4").toStdString();
  void TearDown() override { QDir(folder).removeRecursively(); }
};

// The example of cuts: source 0-2 s then 5-7 s; a cue over output seconds 2-3.
TEST_F(BurnInTest, KeptRangesAreStitchedWithCueAndSoundOnTheOutputTimeline) {
  // Keeping 0–2 s and 5–7 s gives 4 s of output. Frame 75 at 30 fps is output 2.5 s, which is 0.5
  // s into the second range, so source 5.5 s, which is green. The cue covers the top 120 rows, so
  // row 60 is red and row 180 shows the picture.
  const std::string source = twoColourClip();
  const std::string cue = cuePicture(folder, "cue_0000.png", kClipSize, QRect(0, 0, 320, 120), Qt::red);
  Json args = arguments(source, output);
  args["keep"] = Json::array({Json::array({0, 2000}), Json::array({5000, 7000})});
  args["cues"] = Json::array({cueEntry(cue, 2000, 3000)});

  const Json reply = burnIn(args);

  EXPECT_EQ(reply["durationMs"], 4000);
  EXPECT_EQ(reply["fileSizeBytes"], std::int64_t(QFileInfo(QString::fromStdString(output)).size()));
  EXPECT_EQ(reply["videoEncoder"], "libx264");
  EXPECT_EQ(reply["audioEncoder"], "aac");
  EXPECT_GE(reply["elapsedMs"].get<std::int64_t>(), 0);
  const VideoFacts facts = probeVideo(output);
  // 4 s at 30 fps gives 120 frames.
  EXPECT_EQ(facts.frames, 120);
  EXPECT_NEAR(facts.durationSeconds, 4.0, 0.05);
  EXPECT_NEAR(audioDuration(output), 4.0, 0.05);

  const QColor green(0, 128, 0);
  EXPECT_COLOR(frame(output, 45).pixelColor(160, 60), QColor(Qt::blue));  // 1.5 s: source 1.5 s, no cue
  const QImage withCue = frame(output, 75);                               // 2.5 s: source 5.5 s
  EXPECT_COLOR(withCue.pixelColor(160, 60), QColor(Qt::red));
  EXPECT_COLOR(withCue.pixelColor(160, 180), green);
  EXPECT_COLOR(frame(output, 105).pixelColor(160, 60), green);  // 3.5 s: the cue is over

  // The tone starts at source 5.5 s, that is output 2.5 s, within one AAC frame.
  const std::vector<float> samples = monoSamples(output);
  const auto loud = std::find_if(samples.begin(), samples.end(), [](float s) { return std::fabs(s) > 0.25f; });
  ASSERT_NE(loud, samples.end());
  // The allowed error is one AAC frame: 1024 samples at 48 kHz, about 21 ms.
  EXPECT_NEAR(double(loud - samples.begin()) / 48000.0, 2.5, 1024.0 / 48000.0);
}

TEST_F(BurnInTest, WithoutKeepTheWholeSourceIsExportedAndARangeOutsideTheVideoIsSkipped) {
  const std::string source = twoColourClip();
  const Json whole = burnIn(arguments(source, output));
  EXPECT_EQ(whole["durationMs"], 10000);
  EXPECT_EQ(probeVideo(output).frames, 300);

  Json args = arguments(source, output);
  // The 20–30 s range lies wholly past the 10 s source and is skipped. The 9–12 s range is cut to
  // 9–10 s, giving 1000 ms, 30 frames, all green.
  args["keep"] = Json::array({Json::array({20000, 30000}), Json::array({9000, 12000})});
  const Json tail = burnIn(args);
  EXPECT_EQ(tail["durationMs"], 1000);
  EXPECT_EQ(probeVideo(output).frames, 30);
  EXPECT_COLOR(frame(output, 10).pixelColor(160, 120), QColor(0, 128, 0));
}

TEST_F(BurnInTest, FirstCueInListOrderWinsAndACueEndsAtItsEndTime) {
  const std::string source = halvesClip("burnin-marked-3s.mp4", 320, 240, 30, 3);
  const QRect all(0, 0, 320, 240);
  Json args = arguments(source, output);
  args["cues"] = Json::array({cueEntry(cuePicture(folder, "a.png", kClipSize, all, Qt::green), 1000, 2000),
                              cueEntry(cuePicture(folder, "b.png", kClipSize, all, Qt::white), 1500, 2500),
                              cueEntry((folder + "/missing.png").toStdString(), 2500, 3000)});
  burnIn(args);
  // Frame n falls at n/30 s. Frame 52 is about 1.73 s, inside both cues, and the first listed cue
  // wins. Frame 60 is 2.0 s, where the green cue has ended and the white one, running 1.5–2.5 s,
  // shows. Frame 80 is about 2.67 s, inside the cue whose file is missing. The probe at x 60 lies
  // in the red half, to the right of the white band (0–39).
  const std::pair<int, QColor> expected[] = {
      {29, Qt::red},                     // 0.967 s: no cue yet
      {30, Qt::green},                   // 1.0 s: the start is inclusive
      {52, Qt::green},                   // in the overlap the first cue shows
      {59, Qt::green}, {60, Qt::white},  // 2.0 s: the end is exclusive
      {80, Qt::red},                     // an unreadable cue shows no subtitle
  };
  for (const auto &[index, color] : expected) EXPECT_COLOR(frame(output, index).pixelColor(60, 120), color);
}

TEST_F(BurnInTest, HalfTransparentCueBlendsOverThePicture) {
  const std::string source = halvesClip("burnin-marked-3s.mp4", 320, 240, 30, 3);
  Json args = arguments(source, output);
  args["cues"] = Json::array({cueEntry(
      cuePicture(folder, "half.png", kClipSize, QRect(0, 0, 320, 240), QColor(255, 255, 255, 128)), 0, 3000)});
  burnIn(args);
  const QImage picture = frame(output, 10);
  // 50% white over red gives about (255, 128, 128), and over blue about (128, 128, 255).
  EXPECT_COLOR(picture.pixelColor(60, 120), QColor(255, 128, 128));
  EXPECT_COLOR(picture.pixelColor(260, 120), QColor(128, 128, 255));
}

struct SizeCase {
  const char *name;
  int width, height;  // of the source
  QStringList codec;
  QStringList extra;  // more output options for the source
  Json request;       // frame and shortSide keys
  int expectedWidth, expectedHeight;
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const SizeCase &c, std::ostream *out) { *out << c.name; }

class BurnInRenderSize : public BurnInTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(BurnInRenderSize, FollowsFrameOrShortSide) {
  const SizeCase &c = GetParam();
  // A 0.4 s source is enough, since only the output size is checked.
  std::string source = halvesClip(QString("burnin-size-%1.mp4").arg(c.name), c.width, c.height, 30, 0.4, c.codec);
  // The extra options remux the clip with -c copy, for example to add rotation metadata without
  // re-encoding.
  if (!c.extra.isEmpty())
    source = clip(QString("burnin-size-%1-turned.mp4").arg(c.name),
                  QStringList{"-i", QString::fromStdString(source), "-c", "copy"} + c.extra);
  Json args = arguments(source, output);
  // Merges the case's frame and shortSide keys into the base request.
  args.update(c.request);
  burnIn(args);
  const VideoFacts facts = probeVideo(output);
  EXPECT_EQ(facts.width, c.expectedWidth);
  EXPECT_EQ(facts.height, c.expectedHeight);
}

const QStringList kH264{"-c:v", "libx264", "-pix_fmt", "yuv420p"};

INSTANTIATE_TEST_SUITE_P(
    Cases, BurnInRenderSize,
    ::testing::Values(SizeCase{"hd-to-1080", 1280, 720, kH264, {}, Json{{"shortSide", 1080}}, 1920, 1080},
                      SizeCase{"odd-width",
                               853,
                               480,
                               {"-vf", "scale=853:480", "-c:v", "libx264", "-pix_fmt", "yuv444p"},
                               {},
                               Json{{"shortSide", 480}},
                               854,
                               480},
                      SizeCase{"turned", 320, 240, kH264, {"-metadata:s:v:0", "rotate=90"}, Json::object(), 240, 320},
                      SizeCase{"frame-wins",
                               320,
                               240,
                               kH264,
                               {},
                               Json{{"width", 200}, {"height", 120}, {"fill", "black"}, {"shortSide", 1080}},
                               200,
                               120},
                      SizeCase{"frame-partial",
                               320,
                               240,
                               kH264,
                               {},
                               Json{{"width", 200}, {"height", "120"}, {"fill", "black"}},
                               320,
                               240}),
    [](const auto &info) {
      // gtest parameter names allow only letters, digits and underscores, so the dashes are
      // replaced.
      std::string name = info.param.name;
      std::replace(name.begin(), name.end(), '-', '_');
      return name;
    });

TEST_F(BurnInTest, FrameRateIsTheSourcesRoundedAndHeldTo24To60) {
  // 120 fps is held down to 60 and 15 fps raised to 24. Each clip lasts 1 s, so the frame count
  // equals the rate.
  for (auto [fps, expected] : {std::pair{120, 60}, std::pair{15, 24}}) {
    const std::string source = halvesClip(QString("burnin-rate-%1.mp4").arg(fps), 320, 240, fps, 1);
    burnIn(arguments(source, output));
    const VideoFacts facts = probeVideo(output);
    EXPECT_EQ(facts.frameRate, std::to_string(expected) + "/1");
    EXPECT_EQ(facts.frames, expected);
  }
}

TEST_F(BurnInTest, TurnedSourceIsShownUprightLikeFfmpegShowsIt) {
  const std::string plain = halvesClip("burnin-marked-3s.mp4", 320, 240, 30, 3);
  const std::string turned = clip("burnin-marked-turned.mp4",
                                  {"-i", QString::fromStdString(plain), "-c", "copy", "-metadata:s:v:0", "rotate=90"});
  burnIn(arguments(turned, output));
  // frame() decodes as ffmpeg shows the file, turned upright, so the source read the same way is
  // the reference.
  const QImage ours = frame(output, 0), ffmpegs = frame(turned, 0);
  ASSERT_EQ(ours.size(), ffmpegs.size());
  // Probes at y 10, 40 and 280 on the upright picture, which is 240 wide and 320 tall.
  for (int y : {10, 40, 280}) EXPECT_COLOR(ours.pixelColor(120, y), ffmpegs.pixelColor(120, y));
}

TEST_F(BurnInTest, FillModesPlaceTheWholePictureOrCropIt) {
  const std::string source = halvesClip("burnin-marked-3s.mp4", 320, 240, 30, 3);
  struct Probe {
    int x, y;
    QColor expected;
  };
  // Exports the first frame with `fill` and checks the colour at every probe.
  auto expectFill = [&](const char *fill, std::initializer_list<Probe> probes) {
    Json args = arguments(source, output);
    // A portrait 180×320 frame, keeping only the first 100 ms.
    args.update(Json{{"width", 180}, {"height", 320}, {"fill", fill}, {"keep", Json::array({{0, 100}})}});
    burnIn(args);
    const QImage image = frame(output, 0);
    for (const Probe &probe : probes)
      EXPECT_COLOR(image.pixelColor(probe.x, probe.y), probe.expected)
          << " at " << probe.x << "," << probe.y << " with fill " << fill;
    return image;
  };
  // The picture fits 180 × 135 in the middle rows, its white band on the left.
  expectFill(
      "black",
      {{45, 160, Qt::red}, {135, 160, Qt::blue}, {45, 20, Qt::black}, {135, 300, Qt::black}, {5, 160, Qt::white}});

  // Over a blurred, stretched copy: the bands take the picture's colours, and the
  // red/blue edge in the middle is soft there while sharp in the picture itself.
  const QImage blur = expectFill(
      "blur", {{45, 160, Qt::red}, {135, 160, Qt::blue}, {40, 20, Qt::red}, {170, 300, Qt::blue}, {86, 160, Qt::red}});
  // x 89 lies next to the red/blue split at x 90, in a band row where the blurred copy mixes the
  // two colours.
  const QColor edge = blur.pixelColor(89, 20);
  EXPECT_GT(edge.red(), 60) << describe(edge);
  EXPECT_GT(edge.blue(), 60) << describe(edge);

  // Cropped: the picture covers the whole frame, its middle visible, the white band not.
  expectFill("crop", {{40, 10, Qt::red}, {140, 310, Qt::blue}, {5, 160, Qt::red}});

  // Any other name stretches the whole picture.
  expectFill("mirror",
             {{40, 10, Qt::red}, {140, 310, Qt::blue}, {80, 160, Qt::red}, {100, 160, Qt::blue}, {5, 160, Qt::white}});
}

TEST_F(BurnInTest, IndexIsWrittenBeforeTheMediaData) {
  burnIn(arguments(halvesClip("burnin-marked-3s.mp4", 320, 240, 30, 3), output));
  const std::vector<std::string> boxes = topLevelBoxes(output);
  const auto moov = std::find(boxes.begin(), boxes.end(), "moov");
  const auto mdat = std::find(boxes.begin(), boxes.end(), "mdat");
  ASSERT_NE(moov, boxes.end());
  ASSERT_NE(mdat, boxes.end());
  // moov before mdat lets a reader find the index without first reading past all the media data.
  EXPECT_LT(moov, mdat);
}

TEST_F(BurnInTest, SourceWithoutSoundGivesPictureOnly) {
  const std::string silent = clip("burnin-silent.mp4", {"-f", "lavfi", "-i", "color=c=blue:s=320x240:r=25:d=1", "-c:v",
                                                        "libx264", "-pix_fmt", "yuv420p"});
  const Json reply = burnIn(arguments(silent, output));
  EXPECT_EQ(reply["audioEncoder"], "none");
  // A negative duration means the output has no audio stream at all.
  EXPECT_LT(audioDuration(output), 0);
  // 1 s at 25 fps gives 25 frames.
  EXPECT_EQ(probeVideo(output).frames, 25);
}

TEST_F(BurnInTest, FileSizeIsNearTheExportEstimate) {
  // Busy enough that the encoder spends its whole bit rate: 1 Mbit/s for a small frame.
  const std::string busy =
      clip("burnin-busy.mp4", {"-f", "lavfi", "-i", "testsrc2=s=320x240:r=30:d=6,noise=alls=30:allf=t", "-f", "lavfi",
                               "-i", "anoisesrc=d=6:r=48000", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-crf", "10",
                               "-c:a", "aac", "-b:a", "192k"});
  const Json reply = burnIn(arguments(busy, output));
  // (1,000,000 + 128,000) bit/s ÷ 8 × 6 s = 846,000 bytes, and 15% of that allows a range of about
  // 719,100 to 972,900 bytes.
  const double estimate = (1'000'000 + 128'000) / 8.0 * 6;
  EXPECT_NEAR(reply["fileSizeBytes"].get<double>(), estimate, 0.15 * estimate);
}

TEST_F(BurnInTest, CancelledBeforeOrDuringTheExportLeavesNoFile) {
  const std::string source = twoColourClip();
  // A file already at the output path must also be gone after a cancelled run.
  QFile stale(QString::fromStdString(output));
  ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
  stale.close();

  BurnIn early(parseBurnInRequest(arguments(source, output)));
  // Cancelling before run() still makes run() fail with "cancelled".
  early.cancel();
  std::string code;
  try {
    early.run();
  } catch (const ChannelError &error) {
    code = error.code();
    EXPECT_EQ(error.message(), "cancelled");
  }
  EXPECT_EQ(code, "cancelled");
  EXPECT_FALSE(std::filesystem::exists(output));

  BurnIn job(parseBurnInRequest(arguments(source, output)));
  std::string lateCode;
  std::thread worker([&] {
    try {
      job.run();
    } catch (const ChannelError &error) {
      lateCode = error.code();
    }
  });
  while (job.progress() < 1) std::this_thread::yield();
  job.cancel();
  worker.join();
  EXPECT_EQ(lateCode, "cancelled");
  EXPECT_FALSE(std::filesystem::exists(output));
}

TEST_F(BurnInTest, UnusableSourcesAreUnsupportedInput) {
  std::string message;
  // An audio-only file, a file that is not media and a missing file all give unsupported_input,
  // and no output is left behind.
  EXPECT_EQ(failureCode(arguments(fixtures::path("audio_only.m4a"), output), &message), "unsupported_input");
  EXPECT_EQ(message, "No video track");
  EXPECT_EQ(failureCode(arguments(fixtures::path("not_media.mp4"), output)), "unsupported_input");
  EXPECT_EQ(failureCode(arguments((folder + "/absent.mp4").toStdString(), output)), "unsupported_input");
  EXPECT_FALSE(std::filesystem::exists(output));
}

TEST_F(BurnInTest, FullDiskIsNoSpaceAndTheDeviceIsLeftAlone) {
  // Writes to /dev/full fail for lack of space. The check afterwards makes sure the device was
  // neither removed nor replaced by a regular file.
  ASSERT_TRUE(std::filesystem::is_character_file("/dev/full"));
  EXPECT_EQ(failureCode(arguments(halvesClip("burnin-marked-3s.mp4", 320, 240, 30, 3), "/dev/full")), "no_space");
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
}

TEST_F(BurnInTest, NothingKeptOrAnImpossibleSizeFails) {
  const std::string source = halvesClip("burnin-marked-3s.mp4", 320, 240, 30, 3);
  Json outside = arguments(source, output);
  // The 3 s source has nothing in 5–9 s, so no frames are kept.
  outside["keep"] = Json::array({Json::array({5000, 9000})});
  EXPECT_EQ(failureCode(outside), "export_failed");

  Json odd = arguments(source, output);
  // An odd width of 181 with blur fill is reported as encoder_failed, and no output file is left.
  odd.update(Json{{"width", 181}, {"height", 320}, {"fill", "blur"}});
  EXPECT_EQ(failureCode(odd), "encoder_failed");
  EXPECT_FALSE(std::filesystem::exists(output));
}

TEST(BurnInRequest, ReadsTheChannelArguments) {
  // Every key has its expected type, so each one is read.
  const Json args = Json::parse(R"({"input": "in.mp4", "output": "out.mp4",
      "cues": [{"path": "c.png", "startMs": 10, "endMs": 20}],
      "keep": [[0, 1000], [2000, 3000]], "width": 720, "height": 1280, "fill": "blur", "shortSide": 720})");
  const BurnInRequest request = parseBurnInRequest(args);
  EXPECT_EQ(request.input, "in.mp4");
  EXPECT_EQ(request.output, "out.mp4");
  ASSERT_EQ(request.cues.size(), 1u);
  EXPECT_EQ(request.cues[0].path, "c.png");
  EXPECT_EQ(request.cues[0].endMs, 20);
  ASSERT_TRUE(request.keep);
  EXPECT_EQ(request.keep->at(1).startMs, 2000);
  ASSERT_TRUE(request.frame);
  EXPECT_EQ(request.frame->height, 1280);
  EXPECT_EQ(request.frame->fill, "blur");
  EXPECT_EQ(request.shortSide, 720);
}

TEST(BurnInRequest, KeysOfAnotherTypeCountAsAbsent) {
  // A key of the wrong type is dropped, not refused. One non-object entry ("x") empties the whole
  // cue list, "keep" given as a string leaves keep unset, a numeric fill leaves no frame, and a
  // shortSide given as a string is ignored.
  const Json args = Json::parse(R"({"input": "in.mp4", "output": "out.mp4", "cues": [{"path": "c.png",
      "startMs": 1, "endMs": 2}, "x"], "keep": "all", "width": 720, "height": 1280, "fill": 3, "shortSide": "720"})");
  const BurnInRequest request = parseBurnInRequest(args);
  EXPECT_TRUE(request.cues.empty());
  EXPECT_FALSE(request.keep);
  EXPECT_FALSE(request.frame);
  EXPECT_FALSE(request.shortSide);
}

TEST(BurnInRequest, MalformedEntriesAreRefused) {
  // A request throws JsonTypeError when the input is missing or not a string, a keep range is not
  // two numbers, or a cue lacks its path or end time.
  for (const char *text : {R"({"output": "o.mp4"})", R"({"input": 1, "output": "o.mp4"})",
                           R"({"input": "i.mp4", "output": "o.mp4", "keep": [[0]]})",
                           R"({"input": "i.mp4", "output": "o.mp4", "keep": [[0, "1"]]})",
                           R"({"input": "i.mp4", "output": "o.mp4", "cues": [{"startMs": 0, "endMs": 1}]})",
                           R"({"input": "i.mp4", "output": "o.mp4", "cues": [{"path": "c.png", "startMs": 0}]})"}) {
    EXPECT_THROW(parseBurnInRequest(Json::parse(text)), JsonTypeError) << text;
  }
}

}  // namespace
