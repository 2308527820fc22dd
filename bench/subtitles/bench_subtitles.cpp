// Measures the two costs of an export that the subtitles add:
//   1. renderCuePngs of 300 frames at 1080 × 1920 (target: under 25 ms per image);
//   2. Timeline::frames() of a 30-minute project with karaoke, animation, hook and bar
//      (target: under 100 ms).
// Usage: bench_subtitles [output folder for the images]   (default: a temporary folder)
#include "subtitles/subtitle_renderer.h"
#include "subtitles/timeline.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>

using namespace vexila;

namespace {

// CPU time of this process: on a machine shared with other work, wall time mostly measures
// the others, so both are printed.
double cpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// A 30-minute talk: 600 cues of 10 words, each word 250 ms with small pauses.
struct Talk {
  Segments cues;
  Segments words;
  qint64 durationMs = 30 * 60 * 1000;
};

Talk makeTalk() {
  static const QStringList vocabulary = {
      QStringLiteral("xin"),   QStringLiteral("chào"), QStringLiteral("các"),   QStringLiteral("bạn"),
      QStringLiteral("hôm"),   QStringLiteral("nay"),  QStringLiteral("chúng"), QStringLiteral("ta"),
      QStringLiteral("nói"),   QStringLiteral("về"),   QStringLiteral("phụ"),   QStringLiteral("đề"),
      QStringLiteral("tiếng"), QStringLiteral("Việt"), QStringLiteral("thật"),  QStringLiteral("đẹp")};
  Talk talk;
  qint64 t = 0;
  for (int c = 0; c < 600; ++c) {
    QStringList text;
    const qint64 start = t;
    for (int w = 0; w < 10; ++w) {
      const QString word = vocabulary[(c * 7 + w * 3) % vocabulary.size()];
      talk.words.append(Segment{t, t + 250, word, {}, std::nullopt});
      text << word;
      t += 280;
    }
    talk.cues.append(Segment{start, t, text.join(' '), {"phụ"}, std::nullopt});
    t += 200;
  }
  return talk;
}

double benchTimeline(const Talk &talk) {
  const qint64 duration = talk.durationMs;
  QElapsedTimer timer;
  timer.start();
  const double cpu = cpuMs();
  const Timeline timeline(talk.cues, talk.words, true, true, 3000, duration,
                          [duration](qint64 ms) { return int(std::clamp<qint64>(ms * 80 / duration, 0, 80)); });
  const size_t count = timeline.frames().size();
  const double ms = timer.nsecsElapsed() / 1e6, cpuUsed = cpuMs() - cpu;
  std::printf(
      "Timeline::frames() 30 min, karaoke + pop + hook + bar: %zu frames in %.1f ms wall, %.1f ms cpu "
      "(construction included; target 100 ms, ratio %.2f wall, %.2f cpu)\n",
      count, ms, cpuUsed, ms / 100, cpuUsed / 100);
  return ms;
}

double benchCuePngs(const Talk &talk, const QString &dir) {
  SubtitleStyle style =
      kDefaultStyle.copyWith({.animation = CueAnimation::pop, .bar = BarPos::bottom, .karaoke = true});
  style.shadow = true;  // the costliest look: outline, shadow, karaoke, animation, bar
  const qint64 duration = talk.durationMs;
  const Timeline timeline(talk.cues, talk.words, true, true, 3000, duration,
                          [duration](qint64 ms) { return int(std::clamp<qint64>(ms * 80 / duration, 0, 80)); });
  std::vector<CueFrame> frames;
  const Segments cues = talk.cues;
  for (const TimelineFrame &frame : timeline.frames()) {
    if (frames.size() == 300) break;
    frames.push_back({frame.startMs, frame.endMs, [state = frame.state, cues, style](QPainter &p, QSizeF size) {
                        paintFrame(p, size, state, cues, style, QStringLiteral("Tiêu đề của video"), {});
                      }});
  }
  QElapsedTimer timer;
  timer.start();
  const double cpu = cpuMs();
  const std::vector<CueImage> images = renderCuePngs(dir, frames, 1080, 1920);
  const double perImage = timer.nsecsElapsed() / 1e6 / images.size();
  const double cpuPerImage = (cpuMs() - cpu) / images.size();
  qint64 bytes = 0;
  for (const CueImage &image : images) bytes += QFileInfo(image.path).size();
  std::printf(
      "renderCuePngs %zu frames at 1080x1920: %.1f ms wall, %.1f ms cpu per image, %.0f KB per image "
      "(target 25 ms, ratio %.2f wall, %.2f cpu)\n",
      images.size(), perImage, cpuPerImage, bytes / 1024.0 / images.size(), perImage / 25, cpuPerImage / 25);
  return perImage;
}

}  // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QTemporaryDir tmp;
  const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : tmp.filePath("cues");
  const Talk talk = makeTalk();
  benchTimeline(talk);
  benchCuePngs(talk, dir);
  return 0;
}
