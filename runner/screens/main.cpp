// vexila-screens [--only NAME,NAME…] [OUTDIR]: renders every screen and panel of the
// application in fixed states with sample data, light and dark, wide (1280 × 820) and narrow
// (800 × 900), to OUTDIR/NAME-THEME-WIDTH.png (default build/gallery/screens). Runs on the
// offscreen platform, with a temporary data folder of its own. Every control a person can
// reach with Tab must carry a name for assistive technology: the ones that do not are listed
// on the error output and the program ends with status 3.
// vexila-screens --list: prints the names of the gallery, one per line.

#include "core/app_services.h"
#include "core/data_dir.h"
#include "core/startup.h"
#include "core/ui/home_page.h"
#include "core/ui/navigator.h"
#include "core/ui/theme.h"
#include "gallery.h"
#include "media/morvelin_native_plugin.h"
#include "media/ui/importer.h"
#include "subtitles/ui/video_feed.h"
#include "unnamed_controls.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <execinfo.h>
#include <memory>
#include <unistd.h>

namespace {

using namespace vexila;

// The shot being rendered, for the crash report.
char currentShot[160] = "start-up";

void writeError(const char *text) {
  [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, text, std::strlen(text));
}

// A crash names the shot it happened in and the stack, on the error output (which the gallery
// test shows), then ends the program as the signal would.
void reportCrash(int signal) {
  writeError("vexila-screens: crashed while rendering ");
  writeError(currentShot);
  writeError("\n");
  void *frames[64];
  backtrace_symbols_fd(frames, backtrace(frames, 64), STDERR_FILENO);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// Lets the transitions of a staged state run to their end.
void settle(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Writes the image of `shot`; its unnamed controls are added to `unnamed`.
bool render(const GalleryShot &shot, AppServices &services, const QString &theme, const QString &width, QSize size,
            const QDir &out, QStringList &unnamed) {
  QWidget window;
  window.setWindowTitle("Vexila");
  auto *layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  auto *navigator = new Navigator;
  layout->addWidget(navigator);
  window.resize(size);
  navigator->push(new HomePage(services));
  window.show();
  settle(50);
  std::snprintf(currentShot, sizeof currentShot, "%s (%s, %s)", qPrintable(shot.name), qPrintable(theme),
                qPrintable(width));
  GalleryContext context{*navigator, services};
  shot.stage(context);
  settle(600);
  const QString file = out.filePath(QString("%1-%2-%3.png").arg(shot.name, theme, width));
  for (const QString &control : unnamedControls(&window))
    unnamed << QString("%1 (%2, %3): %4").arg(shot.name, theme, width, control);
  return window.grab().save(file);
}

}  // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  for (int signal : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE}) std::signal(signal, reportCrash);
  vexila::chooseVideoBackend();
  QApplication::setApplicationName("Vexila");
  QApplication app(argc, argv);
  QStringList args = QApplication::arguments().mid(1);
  if (args.value(0) == "--list") {
    for (const GalleryShot &shot : galleryShots()) std::printf("%s\n", qPrintable(shot.name));
    return 0;
  }
  QStringList only;
  if (args.size() >= 2 && args.first() == "--only") {
    only = args.at(1).split(',', Qt::SkipEmptyParts);
    args = args.mid(2);
  }
  const QString outPath = args.isEmpty() ? QApplication::applicationDirPath() + "/../gallery/screens" : args.first();
  QDir out(outPath);
  if (!out.mkpath(".")) {
    std::fprintf(stderr, "Không tạo được thư mục %s\n", qPrintable(outPath));
    return 1;
  }
  // Sample projects, models and settings go into a folder of this run only.
  QTemporaryDir dataHome;
  qputenv("XDG_DATA_HOME", dataHome.path().toLocal8Bit());
  startUp();
  // The media engine makes the sample projects' thumbnails; the guide is not asked for.
  media::registerMorvelinNativePlugin();
  media::registerImporter();
  settings().setOnboarded();
  registerInterfaceFonts();
  AppServices services(dataDir(), settings());
  int written = 0;
  QStringList unnamed;
  for (const bool dark : {false, true}) {
    applyTheme(buildTheme(dark));
    for (const auto &[width, size] : {std::pair{"wide", QSize(1280, 820)}, std::pair{"narrow", QSize(800, 900)}}) {
      for (const GalleryShot &shot : galleryShots()) {
        if (!only.isEmpty() && !only.contains(shot.name)) continue;
        if (!render(shot, services, dark ? "dark" : "light", width, size, out, unnamed)) {
          std::fprintf(stderr, "Không ghi được ảnh %s\n", qPrintable(shot.name));
          return 1;
        }
        ++written;
      }
    }
  }
  std::snprintf(currentShot, sizeof currentShot, "%s", "the end of the run");
  std::printf("%d ảnh trong %s\n", written, qPrintable(out.absolutePath()));
  if (unnamed.isEmpty()) return 0;
  std::fprintf(stderr, "Điều khiển chưa có tên cho công nghệ hỗ trợ:\n");
  for (const QString &line : unnamed) std::fprintf(stderr, "  %s\n", qPrintable(line));
  return 3;
}
