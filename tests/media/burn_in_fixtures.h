#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

// Helpers of the burn-in tests: source clips made by the ffmpeg tool (cached in the
// build folder), cue pictures, and readings of the output through ffprobe/ffmpeg.
namespace burnin_test {

// Runs ffmpeg or ffprobe with `arguments`; fails the test when it does not succeed.
QByteArray runTool(const QString &program, const QStringList &arguments);

// A clip made once by `ffmpeg -y <arguments> <file>` and kept in the build folder.
std::string clip(const QString &name, const QStringList &arguments);

// A transparent PNG of `size` with `rect` filled in `color`.
std::string cuePicture(const QString &folder, const QString &name, QSize size, QRect rect, QColor color);

// The first video stream of a file as ffprobe counts it (frames decoded one by one).
struct VideoFacts {
  int width = 0;
  int height = 0;
  std::int64_t frames = 0;
  std::string frameRate;
  double durationSeconds = 0;
};
VideoFacts probeVideo(const std::string &path);
// Duration of the first audio stream in seconds, or a negative value without one.
double audioDuration(const std::string &path);

// Frame number `index` of the file as ffmpeg shows it (turned upright).
QImage frame(const std::string &path, int index);
// Mono samples of the sound, at 48 kHz.
std::vector<float> monoSamples(const std::string &path);

// Names of the top-level boxes of an MP4 file, in file order.
std::vector<std::string> topLevelBoxes(const std::string &path);

// A fresh folder for the current test's outputs inside the build's test folder.
QString scratchFolder();

}  // namespace burnin_test
