/*
 * Makes named test media on demand with the ffmpeg tool and returns their paths. path() looks the
 * name up in a static table of maker functions. Most makers build a file from lavfi test sources
 * through encode(), which appends the output and calls runFfmpeg; a few write text or copy part of
 * another fixture instead. Each file is written under a temporary name in the build's test-media
 * folder and renamed into place, so later calls and other test programs reuse it. scratchDir,
 * readSamples and ensureApplication are small helpers the media tests share.
 */
#include "media_fixtures.h"

#include <QApplication>
#include <QProcess>
#include <QStringList>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>
#include <unistd.h>

namespace fixtures {
namespace fs = std::filesystem;
namespace {

// VEXILA_BINARY_DIR is set at compile time, so the cache lives in the build tree and outlasts a
// single run.
const std::string mediaDir = std::string(VEXILA_BINARY_DIR) + "/test-media";

using Args = std::vector<std::string>;

Args testPicture(const std::string &size, const std::string &rate, const std::string &seconds) {
  return {"-f", "lavfi", "-i", "testsrc2=size=" + size + ":rate=" + rate + ":duration=" + seconds};
}

// The '|' separates two channels: the left is a 440 Hz tone plus a rising sweep, the right a 660
// Hz tone.
Args stereoTone(const std::string &rate, const std::string &seconds) {
  return {"-f", "lavfi", "-i",
          "aevalsrc=0.4*sin(2*PI*440*t)+0.2*sin(2*PI*(200+300*t)*t)|0.3*sin(2*PI*660*t):s=" + rate + ":d=" + seconds};
}

// The ultrafast preset keeps fixture encoding quick.
Args h264() { return {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"}; }

// Concatenates the parts in the given order; ffmpeg needs inputs before the codec options that
// apply to the output.
Args joined(std::initializer_list<Args> parts) {
  Args all;
  for (const Args &part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The output name goes last, after every option, as ffmpeg expects.
void encode(const Args &arguments, const std::string &output) {
  Args all = arguments;
  all.push_back(output);
  runFfmpeg(all);
}

// Keeps the first `fraction` of the bytes. For example, 0.4 of a 100000-byte file gives 40000
// bytes, which leaves a file whose tail is missing.
void copyPrefix(const std::string &from, const std::string &to, double fraction) {
  const auto size = fs::file_size(from);
  std::ifstream in(from, std::ios::binary);
  std::string bytes(size_t(double(size) * fraction), '\0');
  in.read(bytes.data(), std::streamsize(bytes.size()));
  std::ofstream(to, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

void writeText(const std::string &to, const std::string &text) { std::ofstream(to, std::ios::binary) << text; }

using Maker = std::function<void(const std::string &output)>;

// The static table is built on the first call and reused by every later lookup.
const std::map<std::string, Maker> &makers() {
  static const std::map<std::string, Maker> table = {
      {"h264_aac.mp4",
       [](const std::string &out) {
         encode(joined({testPicture("320x240", "25", "3"),
                        stereoTone("48000", "3"),
                        h264(),
                        {"-c:a", "aac", "-movflags", "+faststart", "-shortest"}}),
                out);
       }},
      {"rotated.mp4",
       [](const std::string &out) {
         // The intermediate file is encoded normally, then copied with the rotation metadata and
         // deleted.
         const std::string plain = out + ".plain.mp4";
         encode(joined({testPicture("320x180", "25", "2"), stereoTone("48000", "2"), h264(), {"-c:a", "aac"}}), plain);
         // The tool sets a display matrix only when it copies streams.
         encode({"-i", plain, "-c", "copy", "-metadata:s:v:0", "rotate=90"}, out);
         fs::remove(plain);
       }},
      {"hevc_hvc1.mp4",
       [](const std::string &out) {
         encode(joined({testPicture("160x120", "25", "1"),
                        stereoTone("48000", "1"),
                        {"-c:v", "libx265", "-x265-params", "log-level=error", "-tag:v", "hvc1", "-pix_fmt", "yuv420p",
                         "-c:a", "aac"}}),
                out);
       }},
      {"hevc_hev1.mp4",
       [](const std::string &out) {
         encode(joined({testPicture("160x120", "25", "1"),
                        stereoTone("48000", "1"),
                        {"-c:v", "libx265", "-x265-params", "log-level=error", "-tag:v", "hev1", "-pix_fmt", "yuv420p",
                         "-c:a", "aac"}}),
                out);
       }},
      {"vp9_opus.webm",
       [](const std::string &out) {
         encode(joined({testPicture("160x120", "25", "1"),
                        stereoTone("48000", "1"),
                        {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-c:a", "libopus"}}),
                out);
       }},
      {"av1.mp4",
       [](const std::string &out) {
         // This fixture has no audio input, so the clip carries video only.
         encode(
             joined({testPicture("64x64", "10", "1"), {"-c:v", "libaom-av1", "-cpu-used", "8", "-pix_fmt", "yuv420p"}}),
             out);
       }},
      {"mp4v.mp4",
       [](const std::string &out) {
         encode(joined({testPicture("160x120", "25", "1"), stereoTone("48000", "1"), {"-c:v", "mpeg4", "-c:a", "aac"}}),
                out);
       }},
      {"pcm.mov",
       [](const std::string &out) {
         encode(joined({testPicture("160x120", "25", "1"), stereoTone("48000", "1"), h264(), {"-c:a", "pcm_s16le"}}),
                out);
       }},
      {"audio_only.m4a",
       [](const std::string &out) {
         // A single sine source gives one channel, unlike the stereo tone used elsewhere.
         encode({"-f", "lavfi", "-i", "sine=frequency=300:sample_rate=44100:duration=3", "-c:a", "aac"}, out);
       }},
      {"video_only.mp4",
       [](const std::string &out) {
         encode(joined({testPicture("320x240", "25", "2"), h264()}), out);
       }},
      {"fps2997.mp4",
       [](const std::string &out) {
         // Rates are given as fractions so the frame rate is exactly 30000/1001, not a rounded
         // decimal.
         encode(joined({testPicture("160x120", "30000/1001", "1"), h264()}), out);
       }},
      {"fps23976.mp4",
       [](const std::string &out) {
         encode(joined({testPicture("160x120", "24000/1001", "1"), h264()}), out);
       }},
      {"hdr_pq.mp4",
       [](const std::string &out) {
         // The 10-bit pixel format and BT.2020/PQ colour tags are what the inspector test expects
         // to see reported as HDR.
         encode(joined({testPicture("160x120", "25", "1"),
                        {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p10le", "-color_primaries",
                         "bt2020", "-color_trc", "smpte2084", "-colorspace", "bt2020nc"}}),
                out);
       }},
      {"short_half_second.mp4",
       [](const std::string &out) {
         encode(joined({testPicture("320x240", "25", "0.5"), h264()}), out);
       }},
      {"speech_like.mp4",
       [](const std::string &out) {
         // 20 s of tone gives the transcription and extraction checks a longer input; -shortest
         // ends the file with the shorter stream.
         encode(
             joined(
                 {testPicture("160x120", "10", "20"), stereoTone("44100", "20"), h264(), {"-c:a", "aac", "-shortest"}}),
             out);
       }},
      {"empty.mp4", [](const std::string &out) { writeText(out, ""); }},
      {"not_media.mp4", [](const std::string &out) { writeText(out, "this is plain text, not a video\n"); }},
      {"truncated.mp4", [](const std::string &out) { copyPrefix(path("h264_aac.mp4"), out, 0.4); }},
  };
  return table;
}

}  // namespace

// -v error limits stderr to errors, -nostdin keeps ffmpeg from reading the terminal, and -y
// overwrites an existing output. Each argument is passed as is, with no shell.
void runFfmpeg(const std::vector<std::string> &arguments) {
  QStringList list = {"-v", "error", "-nostdin", "-y"};
  for (const std::string &argument : arguments) list << QString::fromStdString(argument);
  QProcess process;
  process.start("ffmpeg", list);
  // A run longer than 300000 ms (five minutes), a crash or a non-zero exit throws with the command
  // line and ffmpeg's stderr.
  if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
    throw std::runtime_error("ffmpeg failed: " + list.join(' ').toStdString() + "\n" +
                             process.readAllStandardError().toStdString());
}

std::string path(const std::string &name) {
  const std::string target = mediaDir + "/" + name;
  // An existing file is returned without checking its contents.
  if (fs::exists(target)) return target;
  const auto maker = makers().find(name);
  // An unknown name throws instead of making anything.
  if (maker == makers().end()) throw std::invalid_argument("no fixture " + name);
  fs::create_directories(mediaDir);
  // The temporary keeps the real extension so the tool picks the same container.
  const std::string temporary = mediaDir + "/tmp-" + std::to_string(::getpid()) + "-" + name;
  maker->second(temporary);
  // The rename stays in one folder, so readers see either no file or a finished one.
  fs::rename(temporary, target);
  return target;
}

std::string scratchDir(const std::string &testName) {
  const std::string dir = std::string(VEXILA_BINARY_DIR) + "/test-tmp/media/" + testName;
  // Each call wipes the folder of that name, clearing leftovers from earlier runs.
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

std::vector<float> readSamples(const std::string &file) {
  std::ifstream in(file, std::ios::binary);
  // The byte count is divided by four and any trailing partial sample is dropped; a 4002-byte file
  // gives 1000 floats.
  std::vector<float> samples(fs::file_size(file) / sizeof(float));
  in.read(reinterpret_cast<char *>(samples.data()), std::streamsize(samples.size() * sizeof(float)));
  return samples;
}

void ensureApplication() {
  // Returns early if any application object exists, so repeated calls are harmless.
  if (QCoreApplication::instance()) return;
  // argc and argv are static because QApplication keeps referring to them for its whole life.
  static int argc = 1;
  static char name[] = "vexila-tests";
  static char *argv[] = {name, nullptr};
  // Must be set before the QApplication is built, so no display is needed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  new QApplication(argc, argv);
}

}  // namespace fixtures
