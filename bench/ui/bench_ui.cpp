// bench_ui: how fast the window appears and how smoothly it animates.
//  - start-up: `vexila` started on the offscreen platform until it logs its first painted
//    frame (median of 5 runs after one warm-up run; target ≤ 500 ms);
//  - theme change and side panel at 1280 × 820: frames painted per second while the
//    animation runs (target ≥ 50), and the cost of drawing one frame;
//  - the editor sheets (sheet_figures.h) and the home screen (home_figures.h).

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
#include "frame_timing.h"
#include "home_figures.h"
#include "sheet_figures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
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

// Start-up to the first frame, the median of 5 launches after a warm-up launch.
void printStartFigures(const QString &folder) {
  std::vector<double> starts;
  startToFirstFrame(folder);  // warm-up: files in the page cache, as on a second launch
  for (int i = 0; i < 5; ++i) starts.push_back(startToFirstFrame(folder));
  std::sort(starts.begin(), starts.end());
  std::printf("start to first frame: median %.0f ms (runs %.0f … %.0f), target <= 500 ms\n", starts[2], starts.front(),
              starts.back());
}

// The theme change and a side panel opening over the licences page.
void printAnimationFigures(TimedApplication &app, const QString &folder) {
  AppSettings settings(folder);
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
  runFor(300);

  const FrameRate change = animationRate(
      app, [&] { settings.setThemeMode(ThemeMode::dark); }, ThemeController::kChangeMs);
  std::printf("theme change: %.0f frames/s, %.1f ms (%.1f ms of processor) to draw a frame, target >= 50 frames/s\n",
              change.perSecond, change.drawMs, change.drawCpuMs);
  runFor(300);
  const FrameRate panel = animationRate(
      app, [&] { showPanel(navigator, panelContent()); }, Overlay::kEnterMs);
  std::printf(
      "side panel opening: %.0f frames/s, %.1f ms (%.1f ms of processor) to draw a frame, target >= 50 frames/s\n",
      panel.perSecond, panel.drawMs, panel.drawCpuMs);
}

}  // namespace

// `bench_ui [start] [animations] [sheets] [home]`: the figures of the areas named, all without one.
int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure shows as soon as it is known
  TimedApplication app(argc, argv);
  const QStringList areas = app.arguments().mid(1);
  const auto wanted = [&](const char *area) { return areas.isEmpty() || areas.contains(area); };
  QTemporaryDir home;
  std::printf("load average: %s\n", loadAverage().c_str());

  if (wanted("start")) printStartFigures(home.path());
  registerInterfaceFonts();
  registerLicenses();
  if (wanted("animations")) printAnimationFigures(app, home.path());
  if (wanted("sheets")) printSheetFigures(home.path());
  if (wanted("home")) printHomeFigures(app, home.path());
  std::printf("load average: %s\n", loadAverage().c_str());
  return 0;
}
