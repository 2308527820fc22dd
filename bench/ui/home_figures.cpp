/*
 * Measures the home screen on 500 generated projects: how long the page takes to paint its first
 * cards, the frame rate of a steady scroll, and the time per keystroke of a search. `makeProjects`
 * writes the project files and thumbnails before `AppServices` is built over the same folder.
 * `openToFirstCards` sets the application's `afterEvent` hook to catch the first paint of the
 * grid, then clears it. Each figure is taken on a fresh `Window` holding its own `HomePage`, and
 * the page openings are timed only after one untimed warm-up opening.
 */
#include "home_figures.h"

#include "bench_timing.h"
#include "core/app_services.h"
#include "core/app_settings.h"
#include "core/atomic_file.h"
#include "core/project.h"
#include "core/project_list_model.h"
#include "core/timestamp.h"
#include "core/ui/home_page.h"
#include "core/ui/navigator.h"
#include "core/ui/project_grid_view.h"
#include "media/ui/importer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace vexila;

namespace {

// 500 projects of 200 cues give the search 100 000 cue texts to go through.
constexpr int kProjects = 500;
constexpr int kCuesPerProject = 200;
constexpr int kScrollPixelsPerSecond = 2000;
const QStringList kPhrases = {
    QStringLiteral("xin chào các bạn"), QStringLiteral("hôm nay trời đẹp"), QStringLiteral("chúng ta đi chợ"),
    QStringLiteral("món này rất ngon"), QStringLiteral("cảm ơn đã xem"),    QStringLiteral("nhớ bấm theo dõi"),
    QStringLiteral("thành phố về đêm"), QStringLiteral("một ngày ở quê"),   QStringLiteral("câu chuyện hôm qua"),
};

// A thumbnail as the media engine makes it: a 256-pixel JPEG.
void writeThumbnail(const QString &path, int number) {
  // The picture is portrait, as the 1080 × 1920 projects are, with 256 pixels on its long side.
  QImage picture(144, 256, QImage::Format_RGB32);
  // Multiplying by 37 spreads the hues: project 1 gets hue 37, project 2 gets 74, and project 10
  // wraps to 10.
  picture.fill(QColor::fromHsv(number * 37 % 360, 120, 200));
  QPainter painter(&picture);
  painter.setPen(Qt::white);
  painter.drawText(picture.rect(), Qt::AlignCenter, QString::number(number));
  painter.end();
  picture.save(path, "JPG", 80);
}

// `kProjects` transcribed projects of `kCuesPerProject` cues, each with its thumbnail; one in
// seven speaks of rain ("mưa"), which the search looks for.
void makeProjects(const QString &dataDir) {
  const Timestamp now = currentTimestamp();
  for (int n = 0; n < kProjects; ++n) {
    const QString id = QString::number(1765950000000 + n);
    const QString dir = QDir(dataDir).filePath("projects/" + id);
    QDir().mkpath(dir);
    // Creation times go back 7 minutes per project, so every project has a different time.
    Project project(id, dir, now - std::chrono::minutes(n * 7), "vi");
    project.name = QStringLiteral("Dự án số %1").arg(n + 1);
    project.width = 1080;
    project.height = 1920;
    // That is 600 000 ms; cue i covers [3000·i, 3000·i + 2500], so the last cue ends at 599 500.
    project.durationMs = kCuesPerProject * 3000;
    for (int i = 0; i < kCuesPerProject; ++i) {
      Segment cue;
      cue.startMs = i * 3000;
      cue.endMs = i * 3000 + 2500;
      // Only cue 150 of projects 0, 7, …, 497 (72 projects) has "mưa" in it, while "trời" also
      // appears in the phrase "hôm nay trời đẹp". Typing the query therefore narrows the grid from
      // many matches down to those 72.
      cue.text = kPhrases[(n + i) % kPhrases.size()] + (n % 7 == 0 && i == 150 ? QStringLiteral(" trời mưa") : "");
      project.segments.append(cue);
    }
    writeFileAtomically(project.filePath(), project.encode());
    writeThumbnail(project.thumbPath(), n);
  }
}

// A window holding a navigator, as the program's.
struct Window {
  Window() {
    auto *layout = new QVBoxLayout(&widget);
    layout->setContentsMargins(0, 0, 0, 0);
    navigator = new Navigator;
    layout->addWidget(navigator);
    widget.resize(1280, 820);
    widget.show();
    // Lets the new window lay itself out and paint once, so that work is not counted in what is
    // measured next.
    runFor(200);
  }
  QWidget widget;
  Navigator *navigator;
};

// A negative `ms` means the first cards have not been seen yet; the loop in `openToFirstCards`
// waits on it.
struct Opening {
  double ms = -1;    // wall clock
  double cpuMs = 0;  // processor time of every thread
};

// From making the home page to the end of the first paint of its grid with cards.
Opening openToFirstCards(TimedApplication &app, AppServices &services) {
  Window window;
  HomePage *home = nullptr;
  Opening opening;
  QElapsedTimer clock;
  double cpuAtStart = 0;
  // The hook can run before `home` exists, hence the null check. Only the first paint of the
  // grid's viewport that happens once the model has rows is recorded.
  app.afterEvent = [&](QObject *receiver, QEvent *event) {
    if (opening.ms < 0 && home && event->type() == QEvent::Paint && receiver == home->grid()->viewport() &&
        home->grid()->model()->rowCount() > 0) {
      opening.ms = clock.nsecsElapsed() / 1e6;
      opening.cpuMs = (processCpuSeconds() - cpuAtStart) * 1000;
    }
  };
  clock.start();
  // The clock and the processor count both start before `HomePage` is built, so its construction
  // is counted.
  cpuAtStart = processCpuSeconds();
  home = new HomePage(services);
  window.navigator->push(home);
  while (opening.ms < 0 && clock.elapsed() < 60000) runFor(1);
  // The hook captures this function's locals by reference, so it must be cleared before they go
  // out of scope.
  app.afterEvent = nullptr;
  while (!home->projects()->isLoaded()) runFor(10);  // the rest read before the next opening
  return opening;
}

void sendKey(QWidget *to, int key, const QString &text) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  // `sendEvent` delivers the press and the release at once, so their handling falls inside the
  // caller's timing.
  QApplication::sendEvent(to, &press);
  QApplication::sendEvent(to, &release);
}

// Wall-clock and processor ms per keystroke of typing `query` and then erasing it: the search
// filters the grid and the window draws the result.
std::pair<std::vector<double>, std::vector<double>> keystrokes(QWidget &window, QLineEdit *search,
                                                               const QString &query) {
  std::vector<double> times;
  std::vector<double> cpuTimes;
  const auto timed = [&](int key, const QString &text) {
    const double cpuBefore = threadCpuSeconds();
    // The repaint is forced inside the timed block, so each figure covers both filtering the grid
    // and drawing the result, all on the main thread.
    times.push_back(1000 * secondsOf([&] {
                      sendKey(search, key, text);
                      window.repaint();
                    }));
    cpuTimes.push_back(1000 * (threadCpuSeconds() - cpuBefore));
  };
  for (const QChar letter : query) timed(Qt::Key_unknown, letter);
  // One Backspace per character erases the query; "trời mưa" gives 8 letters and 8 erasures, 16
  // timings in all.
  for (int i = 0; i < query.size(); ++i) timed(Qt::Key_Backspace, {});
  // The two lists are sorted separately, so the n-th wall-clock time and the n-th processor time
  // may come from different keystrokes.
  std::sort(times.begin(), times.end());
  std::sort(cpuTimes.begin(), cpuTimes.end());
  return {times, cpuTimes};
}

}  // namespace

void printHomeFigures(TimedApplication &app, const QString &folder) {
  const QString dataDir = QDir(folder).filePath("home-data");
  // The files must exist before `AppServices` is built over `dataDir`.
  makeProjects(dataDir);
  const QString settingsDir = QDir(folder).filePath("home-settings");
  QDir().mkpath(settingsDir);
  AppSettings settings(settingsDir);
  settings.setOnboarded();
  AppServices services(dataDir, settings);
  media::Importer importer;

  std::vector<Opening> opens;
  // The result of this opening is discarded.
  openToFirstCards(app, services);  // warm-up: the project files in the page cache
  for (int i = 0; i < 5; ++i) opens.push_back(openToFirstCards(app, services));
  // After sorting by wall clock, `opens[2]` is the median of five, and its processor time is
  // printed alongside.
  std::sort(opens.begin(), opens.end(), [](const Opening &a, const Opening &b) { return a.ms < b.ms; });
  std::printf(
      "home screen with %d projects of %d cues: first cards painted after %.0f ms, %.0f ms of processor "
      "(median of 5, runs %.0f … %.0f ms), target <= 300 ms\n",
      kProjects, kCuesPerProject, opens[2].ms, opens[2].cpuMs, opens.front().ms, opens.back().ms);

  Window window;
  auto *home = new HomePage(services);
  window.navigator->push(home);
  while (home->projects()->rowCount() < kProjects) runFor(10);
  runFor(300);
  // A quick steady scroll, as when the wheel is turned without a pause: 2 000 pixels a second.
  QScrollBar *bar = home->grid()->verticalScrollBar();
  QVariantAnimation scroll;
  const FrameRate scrolling = animationRate(
      app,
      [&] {
        scroll.setStartValue(0);
        // Covering 6000 pixels in 3000 ms gives 2000 pixels a second. A grid shorter than that
        // stops at `bar->maximum()` and scrolls more slowly.
        scroll.setEndValue(std::min(bar->maximum(), kScrollPixelsPerSecond * 3));
        scroll.setDuration(3000);
        QObject::connect(&scroll, &QVariantAnimation::valueChanged, bar,
                         [bar](const QVariant &value) { bar->setValue(value.toInt()); });
        scroll.start();
      },
      3000);
  std::printf(
      "scrolling the grid at %d pixels/s for 3 s: %.0f frames/s, %.1f ms (%.1f ms of processor) to draw a "
      "frame, target >= 50 frames/s\n",
      kScrollPixelsPerSecond, scrolling.perSecond, scrolling.drawMs, scrolling.drawCpuMs);

  // The search starts from the top of the grid.
  bar->setValue(0);
  const auto [times, cpuTimes] = keystrokes(window.widget, home->searchField(), QStringLiteral("trời mưa"));
  std::printf(
      "search over %d projects, typing \"trời mưa\" and erasing it: %.1f ms per keystroke (median), slowest "
      "%.1f ms; %.1f ms of processor (median), slowest %.1f ms; target <= 30 ms\n",
      kProjects, times[times.size() / 2], times.back(), cpuTimes[cpuTimes.size() / 2], cpuTimes.back());
}
