/*
 * Starts the desktop program: it names the application and chooses the video backend before
 * QApplication exists, then sets the Vietnamese locale and window icon, registers the media plugin
 * and the importer, and hands the first command-line argument to the importer. After start-up it
 * builds the services, fonts, theme and main window, pushes the home page and runs the event loop
 * until the window closes.
 */
#include "core/app_services.h"
#include "core/app_settings.h"
#include "core/assets.h"
#include "core/data_dir.h"
#include "core/desktop_appearance.h"
#include "core/startup.h"
#include "core/ui/home_page.h"
#include "core/ui/navigator.h"
#include "core/ui/theme.h"
#include "core/ui/theme_controller.h"
#include "main_window.h"
#include "media/morvelin_native_plugin.h"
#include "media/ui/importer.h"
#include "subtitles/ui/video_feed.h"

#include <QApplication>
#include <QIcon>
#include <QLocale>

int main(int argc, char **argv) {
  using namespace vexila;
  // Called before QApplication is constructed.
  vexila::chooseVideoBackend();
  QApplication::setApplicationName("Vexila");
  QApplication::setDesktopFileName("vexila");
  QApplication app(argc, argv);
  QLocale::setDefault(QLocale(QLocale::Vietnamese, QLocale::Vietnam));
  QApplication::setWindowIcon(QIcon(assetPath("icons/vexila.svg")));
  media::registerMorvelinNativePlugin();
  media::Importer *importer = media::registerImporter();
  // `vexila clip.mp4` (the desktop's "Open with") starts a project of that video; `vexila
  // https://youtu.be/…` opens the project of that YouTube video.
  if (const QStringList arguments = QApplication::arguments(); arguments.size() > 1)
    importer->setStartArgument(arguments.at(1));
  startUp();
  AppServices services(dataDir(), settings());
  registerInterfaceFonts();
  DesktopAppearance desktop;
  ThemeController theme(settings(), desktop);
  MainWindow window;
  // The theme is given the window only after both exist.
  theme.setWindow(&window);
  importer->watchDrops(&window);
  // The home page is the first page on the navigator's stack.
  window.navigator()->push(new HomePage(services));
  window.show();
  return app.exec();
}
