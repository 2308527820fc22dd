// Measures the burn-in in the same run as its references and prints ratios:
//   1. a 1080p clip with 40 cue pictures, no reframing, against the ffmpeg tool
//      overlaying one picture with the same encoder settings (target: at most 1.1 ×);
//   2. the same clip reframed to 9:16 with blur fill against black fill (at most 1.3 ×);
//   3. peak memory of the burn-in for a short and a long output, few and many cues
//      (should not grow with either).
// Each burn-in runs in a child process of this program so that its peak memory is its own.
//
// Usage: bench_burnin [--seconds N]   (default 60; the clip is cached in build/bench-media)

#include "media/burn_in.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QStringList>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vexila;

namespace {

using Json = nlohmann::ordered_json;

// Figures of one child process, taken from wait4; ru_maxrss is in kilobytes on Linux, hence
// peakKib.
struct Run {
  double seconds = 0;
  double cpuSeconds = 0;  // user + system, less sensitive than wall time to other load
  long peakKib = 0;
  bool ok = false;
};

QString benchFolder() {
  const QString folder = QString(VEXILA_BENCH_BINARY_DIR) + "/bench-media";
  QDir().mkpath(folder);
  return folder;
}

// Overwrites outputs (-y), forwards ffmpeg's stderr and waits with no time limit; true only when
// the process ran and exited with 0.
bool ffmpeg(const QStringList &arguments) {
  QProcess process;
  process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process.start("ffmpeg", QStringList{"-hide_banner", "-v", "error", "-y"} + arguments);
  return process.waitForFinished(-1) && process.exitCode() == 0;
}

QString sourceClip(int seconds) {
  // Cached per length, e.g. source-1080p-60s.mp4, so later runs skip the encode.
  const QString path = benchFolder() + QString("/source-1080p-%1s.mp4").arg(seconds);
  if (QFileInfo::exists(path)) return path;
  std::cerr << "making the " << seconds << " s 1080p source...\n";
  // The encode goes to a partial name first, so an interrupted one never leaves a file that the
  // existence check at the top would accept.
  const QString partial = path + ".part.mp4";
  ffmpeg({"-f",   "lavfi",   "-i",       QString("testsrc2=s=1920x1080:r=30:d=%1").arg(seconds),
          "-f",   "lavfi",   "-i",       QString("sine=f=330:r=48000:d=%1").arg(seconds),
          "-c:v", "libx264", "-preset",  "veryfast",
          "-b:v", "8M",      "-pix_fmt", "yuv420p",
          "-c:a", "aac",     "-ac",      "2",
          partial});
  QFile::rename(partial, path);
  return path;
}

// A subtitle picture like the renderer's: transparent, a rounded box with two lines
// of text near the bottom of the frame.
QString cuePicture(int index, int width, int height) {
  // Index padded to four digits, e.g. cue_0007_1920x1080.png; an existing file is reused.
  const QString path =
      benchFolder() + QString("/cue_%1_%2x%3.png").arg(index, 4, 10, QChar('0')).arg(width).arg(height);
  if (QFileInfo::exists(path)) return path;
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  QFont font;
  font.setPixelSize(height / 18);
  font.setBold(true);
  painter.setFont(font);
  // For 1920 × 1080 the box starts at (192, 810) and is 1536 × 154 pixels; the font is 1080 / 18 =
  // 60 px.
  const QRect box(width / 10, height * 3 / 4, width * 8 / 10, height / 7);
  QPainterPath rounded;
  rounded.addRoundedRect(box, 24, 24);
  painter.fillPath(rounded, QColor(0, 0, 0, 150));
  painter.setPen(Qt::white);
  painter.drawText(box, Qt::AlignCenter | Qt::TextWordWrap,
                   QString::fromUtf8("Phụ đề số %1: chữ trắng trên nền tối\nđể thử tốc độ ghép").arg(index));
  painter.end();
  image.save(path, "PNG");
  return path;
}

Json cueList(int count, int seconds, int width, int height) {
  Json cues = Json::array();
  // For 60 s and 40 cues each span is 1500 ms, and cue i shows from i × 1500 to i × 1500 + 1125,
  // leaving a gap before the next.
  const int spanMs = seconds * 1000 / count;
  for (int i = 0; i < count; ++i)
    cues.push_back({{"path", cuePicture(i, width, height).toStdString()},
                    {"startMs", i * spanMs},
                    {"endMs", i * spanMs + spanMs * 3 / 4}});
  return cues;
}

Run measureChild(const std::function<void()> &work) {
  const auto started = std::chrono::steady_clock::now();
  // The child runs the work and leaves with _exit, skipping the parent's copied destructors; wait4
  // then reports only that child's usage, so its peak memory is its own.
  const pid_t child = fork();
  if (child == 0) {
    work();
    _exit(0);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  Run run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  run.peakKib = usage.ru_maxrss;
  // Seconds and microseconds are added separately, e.g. 3 s 400,000 µs plus 1 s 700,000 µs gives 4
  // + 1.1 = 5.1 s.
  run.cpuSeconds =
      usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

Run burnIn(const Json &arguments) {
  return measureChild([&] {
    try {
      media::BurnIn(media::parseBurnInRequest(arguments)).run();
    } catch (const std::exception &failure) {
      std::cerr << "burn-in failed: " << failure.what() << "\n";
      _exit(1);
    }
  });
}

Run ffmpegOverlay(const QString &source, const QString &cue, const QString &output) {
  const std::int64_t bitRate = 4'561'920;  // 1920 × 1080 × 2.2
  // Max rate and buffer follow the bit rate: 6,842,880 and 9,123,840 bit/s.
  return measureChild([&] {
    const bool ok = ffmpeg({"-i",
                            source,
                            "-loop",
                            "1",
                            "-i",
                            cue,
                            "-filter_complex",
                            "overlay=shortest=1",
                            "-c:v",
                            "libx264",
                            "-preset",
                            "veryfast",
                            "-b:v",
                            QString::number(bitRate),
                            "-maxrate",
                            QString::number(bitRate * 3 / 2),
                            "-bufsize",
                            QString::number(bitRate * 2),
                            "-profile:v",
                            "high",
                            "-pix_fmt",
                            "yuv420p",
                            "-c:a",
                            "aac",
                            "-b:a",
                            "128k",
                            "-movflags",
                            "+faststart",
                            output});
    _exit(ok ? 0 : 1);
  });
}

void report(const char *name, const Run &run) {
  std::printf("  %-40s wall %7.2f s  cpu %7.2f s  peak %7.1f MiB%s\n", name, run.seconds, run.cpuSeconds,
              run.peakKib / 1024.0, run.ok ? "" : "  FAILED");
}

}  // namespace

int main(int argc, char **argv) {
  // Must be set before QGuiApplication is made, so that painting the cue pictures needs no
  // display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  int seconds = 60;
  // Only complete "--seconds N" pairs are read; the last one wins.
  for (int i = 1; i + 1 < argc; ++i)
    if (QString(argv[i]) == "--seconds") seconds = QString(argv[i + 1]).toInt();

  const QString source = sourceClip(seconds);
  const QString out = benchFolder();
  // All cue pictures are drawn here in the parent, so the timed children only read them from disk.
  const Json cues40 = cueList(40, seconds, 1920, 1080);
  const Json cues4 = cueList(4, seconds, 1920, 1080);
  const Json portraitCues = cueList(40, seconds, 1080, 1920);
  auto request = [&](const Json &cues) {
    // Every burn-in writes the same ours.mp4, so its size has to be read before the next burn-in
    // overwrites it.
    return Json{{"input", source.toStdString()}, {"output", (out + "/ours.mp4").toStdString()}, {"cues", cues}};
  };

  std::printf("burn-in of a %d s 1080p clip (machine load shared; ratios are measured in this run)\n", seconds);
  const Run reference = ffmpegOverlay(source, cuePicture(0, 1920, 1080), out + "/ffmpeg.mp4");
  report("ffmpeg tool, overlay of one picture", reference);
  const Run ours = burnIn(request(cues40));
  report("burn-in, 40 cue pictures", ours);
  std::printf("  ratio burn-in / ffmpeg tool: wall %.3f, cpu %.3f (target <= 1.1)\n", ours.seconds / reference.seconds,
              ours.cpuSeconds / reference.cpuSeconds);
  // Video plus audio bit rate over the clip, e.g. (4,561,920 + 128,000) / 8 × 60 = 35,174,400
  // bytes, about 35.2 MB.
  const double estimate = (4'561'920 + 128'000) / 8.0 * seconds;
  std::printf("  file size %.1f MB against the export estimate %.1f MB: %+.1f %%\n",
              QFileInfo(out + "/ours.mp4").size() / 1e6, estimate / 1e6,
              100.0 * (QFileInfo(out + "/ours.mp4").size() - estimate) / estimate);

  auto reframed = [&](const char *fill) {
    Json arguments = request(portraitCues);
    // Overrides the frame size and fill on top of the common request, and uses pictures drawn at
    // the portrait size.
    arguments.update(Json{{"width", 1080}, {"height", 1920}, {"fill", fill}});
    return arguments;
  };
  const Run black = burnIn(reframed("black"));
  report("9:16 reframe, black fill", black);
  const Run blur = burnIn(reframed("blur"));
  report("9:16 reframe, blur fill", blur);
  std::printf("  ratio blur / black: wall %.3f, cpu %.3f (target <= 1.3)\n", blur.seconds / black.seconds,
              blur.cpuSeconds / black.cpuSeconds);

  Json shortClip = request(cues40);
  // One kept range from 0 to a quarter of the clip, e.g. [0, 15000] ms for 60 s.
  shortClip["keep"] = Json::array({Json::array({0, seconds * 1000 / 4})});
  const Run quarter = burnIn(shortClip);
  report("a quarter of the clip, 40 cue pictures", quarter);
  const Run fewCues = burnIn(request(cues4));
  report("whole clip, 4 cue pictures", fewCues);
  // Both ratios use the whole-clip run with 40 cues as numerator; memory that does not grow with
  // length or cue count gives about 1 for each.
  std::printf("  peak memory: whole/quarter %.2f, 40 cues/4 cues %.2f (independent: about 1)\n",
              double(ours.peakKib) / quarter.peakKib, double(ours.peakKib) / fewCues.peakKib);
  // Exits with 0 only when all six runs succeeded.
  return reference.ok && ours.ok && black.ok && blur.ok && quarter.ok && fewCues.ok ? 0 : 1;
}
