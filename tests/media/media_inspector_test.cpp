/*
 * Checks media::inspect, media::probe and media::thumbnail against fixtures made by
 * fixtures::path. inspect returns a ten-key ordered object for any input, even a missing or
 * damaged file. probe throws MediaError when there is no video track, and thumbnail returns false
 * when it cannot produce a picture. One test compares the thumbnail with frames the ffmpeg tool
 * decodes at 0 s and 1 s to pin when it is taken.
 */
#include "media/media_inspector.h"

#include "media/media_error.h"
#include "media_fixtures.h"

#include <QImage>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace vexila;

namespace fs = std::filesystem;

namespace {

struct Facts {
  const char *file;
  int width, height;
  const char *videoMime;
  bool videoDecodable;
  const char *audioMime;
  bool audioDecodable;
  bool hdr;
  // Compared as a whole number, so 30000/1001 expects 30 and 24000/1001 expects 24.
  int fps;
  int durationMs;  // within 100 ms
};

// rotated.mp4 is stored 320×180 but expected as 180×320, its turned size; empty and non-media
// files expect zeros and blank strings.
const Facts expectedFacts[] = {
    {"h264_aac.mp4", 320, 240, "video/avc", true, "audio/mp4a-latm", true, false, 25, 3000},
    {"rotated.mp4", 180, 320, "video/avc", true, "audio/mp4a-latm", true, false, 25, 2000},
    {"hevc_hvc1.mp4", 160, 120, "video/hevc", true, "audio/mp4a-latm", true, false, 25, 1000},
    {"hevc_hev1.mp4", 160, 120, "video/hev1", true, "audio/mp4a-latm", true, false, 25, 1000},
    {"vp9_opus.webm", 160, 120, "video/x-vnd.on2.vp9", true, "audio/opus", true, false, 25, 1000},
    {"av1.mp4", 64, 64, "video/av01", true, "", false, false, 10, 1000},
    {"mp4v.mp4", 160, 120, "video/mp4v", true, "audio/mp4a-latm", true, false, 25, 1000},
    {"pcm.mov", 160, 120, "video/avc", true, "audio/lpcm", true, false, 25, 1000},
    {"audio_only.m4a", 0, 0, "", false, "audio/mp4a-latm", true, false, 0, 3000},
    {"video_only.mp4", 320, 240, "video/avc", true, "", false, false, 25, 2000},
    {"fps2997.mp4", 160, 120, "video/avc", true, "", false, false, 30, 1000},
    {"fps23976.mp4", 160, 120, "video/avc", true, "", false, false, 24, 1000},
    {"hdr_pq.mp4", 160, 120, "video/avc", true, "", false, true, 25, 1000},
    {"empty.mp4", 0, 0, "", false, "", false, false, 0, 0},
    {"not_media.mp4", 0, 0, "", false, "", false, false, 0, 0},
};

class Inspection : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { fixtures::ensureApplication(); }
};

}  // namespace

TEST_F(Inspection, ReportsTheFactsOfEachKindOfMedia) {
  for (const Facts &expected : expectedFacts) {
    SCOPED_TRACE(expected.file);
    const std::string path = fixtures::path(expected.file);
    const ChannelValue facts = media::inspect(path);
    EXPECT_EQ(facts["width"], expected.width);
    EXPECT_EQ(facts["height"], expected.height);
    EXPECT_NEAR(facts["durationMs"].get<double>(), expected.durationMs, 100);
    // fileBytes must equal the size on disk.
    EXPECT_EQ(facts["fileBytes"], int64_t(fs::file_size(path)));
    EXPECT_EQ(facts["videoMime"], expected.videoMime);
    EXPECT_EQ(facts["videoDecodable"], expected.videoDecodable);
    EXPECT_EQ(facts["audioMime"], expected.audioMime);
    EXPECT_EQ(facts["audioDecodable"], expected.audioDecodable);
    EXPECT_EQ(facts["hdr"], expected.hdr);
    EXPECT_EQ(facts["fps"], expected.fps);
  }
}

TEST_F(Inspection, KeysComeInTheDocumentedOrder) {
  const ChannelValue facts = media::inspect(fixtures::path("h264_aac.mp4"));
  std::vector<std::string> keys;
  for (const auto &[key, value] : facts.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"width", "height", "durationMs", "fileBytes", "videoMime", "videoDecodable",
                                            "audioMime", "audioDecodable", "hdr", "fps"}));
  // A missing file still yields the facts object, with fileBytes 0 rather than an error.
  EXPECT_EQ(media::inspect("/no/such/file.mp4")["fileBytes"], 0);
}

TEST_F(Inspection, DamagedFilesNeverCrash) {
  const ChannelValue facts = media::inspect(fixtures::path("truncated.mp4"));
  // A truncated file still yields all ten keys, with the video mime a string.
  EXPECT_EQ(facts.size(), 10u);
  EXPECT_TRUE(facts["videoMime"].is_string());
  EXPECT_FALSE(media::thumbnail(fixtures::path("not_media.mp4"), fixtures::scratchDir("Damaged") + "/t.jpg"));
}

// Every input has a media-like name but is a FIFO, a folder, an HLS playlist or an ffconcat list
// pointing at a real video; each must be treated as though no video were found.
TEST_F(Inspection, OnlyRegularFilesInMediaContainersAreOpened) {
  const std::string dir = fixtures::scratchDir("NotMedia");
  const std::string video = fixtures::path("h264_aac.mp4");
  const auto plant = [&](const std::string &name, const std::string &text) {
    std::ofstream(dir + "/" + name) << text;
    return dir + "/" + name;
  };
  const std::string pipe = dir + "/pipe.mp4";
  // Opening a FIFO for reading blocks until a writer appears, so the test would hang if inspect
  // opened it.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string inputs[] = {
      pipe,
      dir,
      plant("playlist.mp4", "#EXTM3U\n#EXT-X-TARGETDURATION:3\n#EXTINF:3,\n" + video + "\n#EXT-X-ENDLIST\n"),
      plant("list.mp4", "ffconcat version 1.0\nfile '" + video + "'\n"),
  };
  for (const std::string &input : inputs) {
    EXPECT_EQ(media::inspect(input)["videoMime"], "") << input;
    EXPECT_THROW(media::probe(input), media::MediaError) << input;
    EXPECT_FALSE(media::thumbnail(input, dir + "/t.jpg")) << input;
  }
}

TEST_F(Inspection, ProbeReportsTheTurnedSizeOrNoVideoTrack) {
  // The probe gives the turned size, a whole 2000 ms and the container mime.
  EXPECT_EQ(media::probe(fixtures::path("rotated.mp4")).dump(),
            R"({"width":180,"height":320,"durationMs":2000,"mime":"video/mp4"})");
  // Each file must throw the same error, with domain "morvelin", code 1 and message "No video
  // track".
  for (const char *file : {"audio_only.m4a", "not_media.mp4", "empty.mp4"}) {
    try {
      media::probe(fixtures::path(file));
      ADD_FAILURE() << file << " has no video track";
    } catch (const media::MediaError &error) {
      EXPECT_EQ(error.domain(), "morvelin");
      EXPECT_EQ(error.code(), 1);
      EXPECT_STREQ(error.what(), "No video track");
    }
  }
}

// 320×240 scales to 256×192, the longer side reaching 256. The rotated 320×180 turns to 180×320
// and then 144×256. A 64×64 clip is not enlarged. The half-second clip still gets a thumbnail
// though it has no frame at 1 s.
TEST_F(Inspection, ThumbnailsAreUprightJpegsWithin256) {
  const std::string dir = fixtures::scratchDir("Thumbnails");
  const struct {
    const char *file;
    QSize size;
  } cases[] = {{"h264_aac.mp4", {256, 192}},
               {"rotated.mp4", {144, 256}},
               {"av1.mp4", {64, 64}},
               {"short_half_second.mp4", {256, 192}}};
  for (const auto &[file, size] : cases) {
    SCOPED_TRACE(file);
    const std::string output = dir + "/" + file + ".jpg";
    ASSERT_TRUE(media::thumbnail(fixtures::path(file), output));
    QImage image;
    ASSERT_TRUE(image.load(QString::fromStdString(output), "JPEG"));
    EXPECT_EQ(image.size(), size);
  }
  EXPECT_FALSE(media::thumbnail(fixtures::path("audio_only.m4a"), dir + "/audio.jpg"));
  // A missing output folder makes thumbnail return false rather than creating it.
  EXPECT_FALSE(media::thumbnail(fixtures::path("h264_aac.mp4"), dir + "/missing/thumb.jpg"));
  // The failed audio-only call must leave no file behind.
  EXPECT_FALSE(fs::exists(dir + "/audio.jpg"));
}

TEST_F(Inspection, ThumbnailIsTakenAtOneSecond) {
  // testsrc2 moves with time: the thumbnail must match the frame the tool takes at 1 s.
  const std::string dir = fixtures::scratchDir("ThumbnailTime");
  ASSERT_TRUE(media::thumbnail(fixtures::path("h264_aac.mp4"), dir + "/ours.jpg"));
  // The tool's frames at 0 s and 1 s are scaled to the same 256×192 as the thumbnail so they can
  // be compared pixel by pixel.
  for (const char *at : {"0", "1"})
    fixtures::runFfmpeg({"-ss", at, "-i", fixtures::path("h264_aac.mp4"), "-frames:v", "1", "-vf", "scale=256:192",
                         dir + "/tool" + at + ".png"});
  const QImage ours(QString::fromStdString(dir + "/ours.jpg"));
  // Mean absolute difference in grey level per pixel, on a 0–255 scale.
  const auto distance = [&](const char *at) {
    const QImage tool = QImage(QString::fromStdString(dir + "/tool" + at + ".png")).convertToFormat(ours.format());
    double sum = 0;
    for (int y = 0; y < ours.height(); ++y)
      for (int x = 0; x < ours.width(); ++x) sum += std::abs(qGray(ours.pixel(x, y)) - qGray(tool.pixel(x, y)));
    return sum / (ours.width() * ours.height());
  };
  EXPECT_LT(distance("1"), distance("0"));
  // The thumbnail must be nearer the 1 s frame than the 0 s one, within 12 grey levels on average
  // to allow for JPEG loss.
  EXPECT_LT(distance("1"), 12);
}
