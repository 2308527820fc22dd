// bench_ui: how fast the window appears and how smoothly it animates.
//  - start-up: `vexila` started on the offscreen platform until it logs its first painted
//    frame (median of 5 runs after one warm-up run; target ≤ 500 ms);
//  - theme change and side panel at 1280 × 820: frames painted per second while the
//    animation runs (target ≥ 50), and the cost of drawing one frame.

#include "bench_timing.h"
#include "core/app_settings.h"
#include "core/desktop_appearance.h"
#include "core/license_registry.h"
#include "core/licenses.h"
#include "core/ui/licenses_page.h"
#include "core/ui/navigator.h"
#include "core/ui/panel.h"
#include "core/ui/theme.h"
#include "core/ui/theme_controller.h"
#include "sheet_figures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <vector>

using namespace vexila;

namespace {

// Milliseconds from starting `vexila` to its "first frame" log line; negative on failure.
double startToFirstFrame(const QString &dataHome) {
  QProcess program;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("QT_LOGGING_RULES", "vexila.startup.info=true");
  env.insert("XDG_DATA_HOME", dataHome + "/data");
  env.insert("XDG_CONFIG_HOME", dataHome + "/config");
  program.setProcessEnvironment(env);
  QElapsedTimer clock;
  clock.start();
  program.start(QString(VEXILA_BINARY_DIR) + "/bin/vexila", {});
  double ms = -1;
  QByteArray seen;
  while (clock.elapsed() < 10000 && program.state() != QProcess::NotRunning) {
    program.waitForReadyRead(50);
    seen += program.readAllStandardError();
    if (seen.contains("first frame")) {
      ms = clock.nsecsElapsed() / 1e6;
      break;
    }
  }
  program.kill();
  program.waitForFinished();
  return ms;
}

// The application, timing every frame a window draws (an update request: paint and flush).
class TimedApplication : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject *receiver, QEvent *event) override {
    if (event->type() != QEvent::UpdateRequest) return QApplication::notify(receiver, event);
    QElapsedTimer clock;
    clock.start();
    const bool handled = QApplication::notify(receiver, event);
    ++frames;
    frameNanos += clock.nsecsElapsed();
    return handled;
  }
  int frames = 0;
  qint64 frameNanos = 0;
};

void run(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Frames per second while `start` animates for `durationMs`, and the mean ms to draw one.
std::pair<double, double> animationRate(TimedApplication &app, const std::function<void()> &start, int durationMs) {
  start();  // sets up the animation (pictures of the window, a new style) before it runs
  app.frames = 0;
  app.frameNanos = 0;
  QElapsedTimer clock;
  clock.start();
  run(durationMs);
  const double seconds = clock.nsecsElapsed() / 1e9;
  return {app.frames / seconds, app.frames ? app.frameNanos / 1e6 / app.frames : 0};
}

QWidget *panelContent() {
  auto *content = new QWidget;
  auto *column = new QVBoxLayout(content);
  column->setContentsMargins(28, 24, 28, 24);
  auto *title = new QLabel("Tạo dự án mới");
  setTextRole(title, TextRole::titleLarge);
  column->addWidget(title);
  for (const char *text : {"Tiếng Việt", "English", "Tự động", "Tạo phụ đề"}) column->addWidget(new QPushButton(text));
  column->addStretch();
  return content;
}

}  // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  TimedApplication app(argc, argv);
  QTemporaryDir home;
  std::printf("load average: %s\n", loadAverage().c_str());

  std::vector<double> starts;
  startToFirstFrame(home.path());  // warm-up: files in the page cache, as on a second launch
  for (int i = 0; i < 5; ++i) starts.push_back(startToFirstFrame(home.path()));
  std::sort(starts.begin(), starts.end());
  std::printf("start to first frame: median %.0f ms (runs %.0f … %.0f), target <= 500 ms\n", starts[2], starts.front(),
              starts.back());

  registerInterfaceFonts();
  registerLicenses();
  AppSettings settings(home.path());
  DesktopAppearance desktop;
  ThemeController theme(settings, desktop);
  QWidget window;
  auto *layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  auto *navigator = new Navigator;
  layout->addWidget(navigator);
  window.resize(1280, 820);
  navigator->push(new LicensesPage(LicenseRegistry::entries()));
  window.show();
  theme.setWindow(&window);
  run(300);

  const auto [themeFps, themeDraw] = animationRate(
      app, [&] { settings.setThemeMode(ThemeMode::dark); }, ThemeController::kChangeMs);
  std::printf("theme change: %.0f frames/s, %.1f ms to draw a frame, target >= 50 frames/s\n", themeFps, themeDraw);
  run(300);
  const auto [panelFps, panelDraw] = animationRate(
      app, [&] { showPanel(navigator, panelContent()); }, Overlay::kEnterMs);
  std::printf("side panel opening: %.0f frames/s, %.1f ms to draw a frame, target >= 50 frames/s\n", panelFps,
              panelDraw);
  printSheetFigures(home.path());
  return 0;
}
