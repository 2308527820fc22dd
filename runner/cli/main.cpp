#include "cli_commands.h"
#include "core/data_dir.h"
#include "core/startup.h"
#include "interrupt_watcher.h"
#include "media/morvelin_native_plugin.h"

#include <QGuiApplication>

extern "C" {
#include <libavutil/log.h>
}

// vexila-cli: subtitles from the command line, over the same data folder as the application.
int main(int argc, char **argv) {
  // Drawing the subtitle images needs fonts and a painter, not a screen.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication::setApplicationName("Vexila");
  QGuiApplication app(argc, argv);
  vexila::startUp();
  vexila::media::registerMorvelinNativePlugin();
  // Every failure reaches the user as one sentence of ours; FFmpeg's own lines would only confuse.
  av_log_set_level(AV_LOG_QUIET);

  vexila::InterruptWatcher interrupts;
  vexila::CliCommands commands(vexila::dataDir(), interrupts);
  int status = 0;
  vexila::AsyncTask task = commands.run(app.arguments().mid(1), status);
  if (!task.future.isFinished()) {
    task.future.then(&app, [&app] { app.quit(); });
    app.exec();
  }
  return status;
}
