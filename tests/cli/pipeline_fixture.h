#pragma once

#include "speech/model_catalogue.h"

#include <QCoreApplication>
#include <QFuture>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <type_traits>

// Media and models for the pipeline tests, made once per build and cached in the build folder.
namespace pipeline_fixture {

// The process's application object (a QGuiApplication, for the cue painting), made on first use and never
// destroyed: tearing it down among the other statics at exit touches freed font caches.
QCoreApplication &application();

// Runs the event loop until `future` is done; its result, or its exception thrown.
template <typename T>
T await(QFuture<T> future) {
  while (!future.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  if constexpr (std::is_void_v<T>) {
    future.waitForFinished();
  } else {
    return future.result();
  }
}

// A short H.264/AAC clip (320×240, 25 fps) of Vietnamese speech made by espeak-ng and ffmpeg.
QString speechVideo();
// The speech clip in another container and codecs: `file` names it ("speech.avi"), `codecs`
// are ffmpeg's arguments for them.
QString speechVideoAs(const QString &file, const QStringList &codecs);
// The same clip with a silent sound track.
QString silentVideo();
// A fresh data folder with the random-weight test model installed under a catalogue name
// ("ggml-base-q5_1.bin") and the real voice-activity model.
QString dataFolderWithModel(const QString &parent);
// The application's catalogue with the size and digest of the random-weight test model in the
// entry whose name it is installed under, so that the model counts as present.
vexila::ModelCatalogue testCatalogue();
// Runs a program and returns its standard output; fails the test on a non-zero exit.
QString run(const QString &program, const QStringList &arguments);
// The duration in milliseconds that ffprobe reads from the file's container.
qint64 probeDurationMs(const QString &path);

// What a run of vexila-cli printed, and its exit status.
struct CliRun {
  int status;
  QString out;
  QString err;
};

// Starts vexila-cli over `catalogue` with `home` as its XDG data home (the catalogue's file
// is written there).
void startCli(QProcess &process, const QString &home, const QStringList &arguments,
              const vexila::ModelCatalogue &catalogue = testCatalogue());
// Runs vexila-cli as startCli does and waits for it to end.
CliRun runCli(const QString &home, const QStringList &arguments,
              const vexila::ModelCatalogue &catalogue = testCatalogue());

}  // namespace pipeline_fixture
