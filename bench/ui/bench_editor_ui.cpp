// bench_editor_ui: the editor screen under load.
//  1. playback: a 1080p 30 fps H.264 clip plays in the editor at 1280 × 820 for 30 s with a
//     karaoke cue on screen; frames shown per second, frames late or dropped (target ≤ 1 %),
//     and the share of the main thread's time spent working (target < 60 %);
//  2. overlay: redrawing the subtitle overlay of a 1080 × 1920 player for a new frame state
//     (target ≤ 2 ms);
//  3. opening the editor on a project of 3 000 cues until its first frame is drawn (target
//     ≤ 300 ms), and apply + undo of one cue there (target ≤ 5 ms each, the save's writing
//     excluded: it runs on a worker).
// Usage: bench_editor_ui [seconds of playback, default 30]
#include "bench_timing.h"
#include "core/project_jobs.h"
#include "core/timestamp.h"
#include "core/ui/theme.h"
#include "speech/cue_edits.h"
#include "speech/model_store.h"
#include "subtitles/editor_session.h"
#include "subtitles/subtitle_renderer.h"
#include "subtitles/ui/editor_screen.h"
#include "subtitles/ui/player_view.h"
#include "subtitles/ui/video_feed.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <ctime>

using namespace vexila;

namespace {

void run(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

double threadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// A project in `data` around a copy of `clip`, with `cues`.
ProjectPtr projectWith(const QString &data, const QString &clip, QSize size, qint64 durationMs, Segments cues) {
  static int count = 0;
  const QString name = QString::number(1714550000000 + ++count);
  const QString dir = QDir(data).filePath("projects/" + name);
  QDir().mkpath(dir);
  QFile::copy(clip, dir + "/source.mp4");
  auto project = std::make_shared<Project>(name, dir, currentTimestamp(), "vi");
  project->width = size.width();
  project->height = size.height();
  project->durationMs = durationMs;
  project->segments = std::move(cues);
  return project;
}

// The project page's part: the session and the jobs, and the editor in a shown window.
struct OpenEditor {
  OpenEditor(const ProjectPtr &project, const QString &data)
      : models(data, [] { return std::nullopt; }), session(project), jobs(project, models, data) {
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    editor = new EditorScreen(session, jobs);
    layout->addWidget(editor);
    window.resize(1280, 820);
    window.show();
  }
  ModelStore models;
  EditorSession session;
  ProjectJobs jobs;
  QWidget window;
  EditorScreen *editor;
};

void playback(const QString &data, int seconds) {
  const QString clip = QDir(data).filePath("1080p30.mp4");
  std::printf("making a %d s 1080p 30 fps clip…\n", seconds + 2);
  QProcess::execute(
      "ffmpeg", {"-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30", "-t",
                 QString::number(seconds + 2), "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", clip});
  Segments cues;
  for (qint64 start = 0; start < (seconds + 2) * 1000; start += 4000)
    cues.append(Segment{start, start + 3800, "một hai ba bốn năm sáu bảy tám chín mười"});
  ProjectPtr project = projectWith(data, clip, QSize(1920, 1080), (seconds + 2) * 1000, cues);
  for (Segment &line : project->segments)
    for (qsizetype i = 0; i < 10; ++i)
      project->words.append(Segment{line.startMs + i * 380, line.startMs + (i + 1) * 380, line.text.split(' ')[i]});
  project->style = project->style.copyWith({.karaoke = true});
  OpenEditor open(project, data);
  VideoFeed &feed = open.editor->feed();
  for (int i = 0; i < 500 && !feed.ready(); ++i) run(20);
  if (!feed.ready()) {
    std::printf("playback: the clip did not open\n");
    return;
  }
  int shown = 0;
  QObject::connect(&feed, &VideoFeed::pictureChanged, &feed, [&] { ++shown; });
  open.editor->togglePlay();
  run(500);  // the first frames are decoded before the clock runs
  shown = 0;
  const qint64 from = open.editor->clock().position();
  const double cpuFrom = threadCpuSeconds();
  QElapsedTimer wall;
  wall.start();
  run(seconds * 1000);
  const double busy = (threadCpuSeconds() - cpuFrom) / (wall.nsecsElapsed() / 1e9);
  const qint64 played = open.editor->clock().position() - from;
  std::printf("playback: %.1f s of video in %.1f s\n", played / 1000.0, wall.nsecsElapsed() / 1e9);
  open.editor->pause();
  const double expected = played * 30.0 / 1000.0;
  std::printf("playback: %.1f s played, %d of %.0f frames shown (%.1f fps), late or dropped %.2f %% (target <= 1 %%)\n",
              played / 1000.0, shown, expected, shown * 1000.0 / double(played),
              100.0 * std::max(0.0, expected - shown) / expected);
  std::printf("playback: main thread busy %.0f %% (target < 60 %%)\n", 100 * busy);
}

void overlay() {
  Segments cues = {Segment{0, 4000, "Mẹo thứ hai: quay ở nơi có ánh sáng tự nhiên, tránh đèn chiếu thẳng vào mặt"}};
  // A new project's style (a preset), with karaoke.
  const SubtitleStyle style = Project("1", "/tmp", currentTimestamp(), "vi").style.copyWith({.karaoke = true});
  FrameState state{.cue = 0, .word = 0, .progress = 1, .hook = -1, .bar = -2};
  PlayerView view;
  view.resize(1080, 1920);
  view.setOverlay([&](QSizeF size) { return frameParts(size, state, cues, style, std::nullopt, {}); });
  const int redraws = 200;
  const double cpuFrom = threadCpuSeconds();
  const double seconds = secondsOf([&] {
    for (int i = 0; i < redraws; ++i) {
      state.word = i % 15;
      view.refreshOverlay();
    }
  });
  const double cpu = threadCpuSeconds() - cpuFrom;
  std::printf("overlay: %.2f ms per redraw at 1080 × 1920 (target <= 2 ms), %.2f ms of processor time\n",
              seconds * 1000 / redraws, cpu * 1000 / redraws);
  // The same states drawn on a whole transparent canvas, as a player that keeps the full
  // size would: what keeping only the text's area saves, under the same load.
  QImage canvas(1080, 1920, QImage::Format_ARGB32_Premultiplied);
  const double wholeCpuFrom = threadCpuSeconds();
  const double whole = secondsOf([&] {
    for (int i = 0; i < redraws; ++i) {
      state.word = i % 15;
      canvas.fill(Qt::transparent);
      QPainter painter(&canvas);
      paintFrame(painter, QSizeF(canvas.size()), state, cues, style, std::nullopt, {});
    }
  });
  std::printf("overlay on the whole canvas: %.2f ms per redraw, %.2f ms of processor time\n", whole * 1000 / redraws,
              (threadCpuSeconds() - wholeCpuFrom) * 1000 / redraws);
}

void largeProject(const QString &data) {
  const QString clip = QDir(data).filePath("small.mp4");
  QProcess::execute("ffmpeg", {"-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=320x180:rate=10", "-t",
                               "2", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", clip});
  Segments cues;
  for (int i = 0; i < 3000; ++i)
    cues.append(Segment{i * 2000, i * 2000 + 1800, QString("câu số %1 nói về phụ đề tiếng Việt thật là đẹp").arg(i)});
  ProjectPtr project = projectWith(data, clip, QSize(1920, 1080), 6'000'000, cues);
  QElapsedTimer clock;
  clock.start();
  const double cpuFrom = threadCpuSeconds();
  {
    OpenEditor open(project, data);
    open.window.repaint();
    const double openMs = clock.nsecsElapsed() / 1e6;
    std::printf("3 000 cues: editor open and drawn in %.0f ms (target <= 300 ms), %.0f ms of processor time\n", openMs,
                (threadCpuSeconds() - cpuFrom) * 1000);
    int edit = 0;  // every apply a different text: an equal list would change nothing
    const double apply = bestOf(5, [&] {
      open.session.apply(setText(open.session.cues(), 1500, QString("một câu đã sửa %1").arg(++edit)));
      QCoreApplication::sendPostedEvents();
    });
    const double undo = bestOf(5, [&] {
      open.session.undo();
      QCoreApplication::sendPostedEvents();
    });
    std::printf("3 000 cues: apply %.2f ms, undo %.2f ms, screen included (target <= 5 ms each)\n", apply * 1000,
                undo * 1000);
    open.session.lastSave().waitForFinished();
  }
}

}  // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  chooseVideoBackend();
  QApplication app(argc, argv);
  registerInterfaceFonts();
  applyTheme(buildTheme(false));
  const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 30;
  QTemporaryDir data;
  std::printf("load average: %s\n", loadAverage().c_str());
  overlay();
  largeProject(data.path());
  playback(data.path(), seconds);
  std::printf("load average: %s\n", loadAverage().c_str());
  return 0;
}
