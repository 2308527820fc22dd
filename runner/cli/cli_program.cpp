#include "cli_program.h"

#include "cli_commands.h"
#include "core/data_dir.h"
#include "core/startup.h"
#include "interrupt_watcher.h"
#include "media/morvelin_native_plugin.h"

#include <QGuiApplication>

extern "C" {
#include <libavutil/log.h>
}

namespace vexila {

int runCliProgram(int argc, char **argv, const ModelCatalogue &catalogue) {
  // Drawing the subtitle images needs fonts and a painter, not a screen.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication::setApplicationName("Vexila");
  QGuiApplication app(argc, argv);
  startUp();
  media::registerMorvelinNativePlugin();
  // Every failure reaches the user as one sentence of ours; FFmpeg's own lines would only confuse.
  av_log_set_level(AV_LOG_QUIET);

  InterruptWatcher interrupts;
  CliCommands commands(dataDir(), interrupts, catalogue);
  int status = 0;
  AsyncTask task = commands.run(app.arguments().mid(1), status);
  if (!task.future.isFinished()) {
    task.future.then(&app, [&app] { app.quit(); });
    app.exec();
  }
  return status;
}

}  // namespace vexila
