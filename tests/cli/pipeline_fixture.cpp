/*
 * Makes the media and model files the command-line tests need, and runs the program under test.
 * Clips are generated with espeak-ng and ffmpeg into a cache in the build folder. Each is written
 * first under a name holding this process's id and then renamed, so later calls and other test
 * processes reuse the finished file. dataFolderWithModel and testCatalogue work as a pair: the
 * first installs the random-weight model under the light model's file name, and the second gives
 * that catalogue entry the model's size and digest. startCli writes the catalogue into the given
 * home and points XDG_DATA_HOME there, and runCli waits for it and collects the status and output.
 */
#include "pipeline_fixture.h"

#include "catalogue_file.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>

#include <gtest/gtest.h>

namespace pipeline_fixture {

namespace {

// Creates the cache folder on every call, so callers never meet a missing one.
QString cacheDir() {
  const QString dir = QStringLiteral(VEXILA_BINARY_DIR "/test-media/pipeline");
  QDir().mkpath(dir);
  return dir;
}

QString whisperFixture(const QString &relative) { return QStringLiteral(VEXILA_FIXTURES_DIR "/") + relative; }

}  // namespace

// argc and argv are statics because QGuiApplication keeps referring to them for its whole life.
QCoreApplication &application() {
  static int argc = 1;
  static char name[] = "test_cli";
  static char *argv[] = {name, nullptr};
  static auto *app = new QGuiApplication(argc, argv);
  return *app;
}

// Waits without a time limit. A non-zero exit is only an EXPECT failure, so the caller still gets
// the output and the test goes on.
QString run(const QString &program, const QStringList &arguments) {
  QProcess process;
  process.start(program, arguments);
  process.waitForFinished(-1);
  EXPECT_EQ(process.exitCode(), 0) << program.toStdString() << " " << arguments.join(' ').toStdString() << "\n"
                                   << process.readAllStandardError().toStdString();
  return QString::fromUtf8(process.readAllStandardOutput());
}

namespace {

// The process id keeps partial files of test processes running side by side apart.
QString processTag() { return "-" + QString::number(QCoreApplication::applicationPid()); }

// A 6-second navy clip with the given audio input, made once under `name`.
QString clipWithAudio(const QString &name, const QStringList &audioInput) {
  const QString video = cacheDir() + "/" + name + ".mp4";
  if (QFile::exists(video)) return video;
  // Written under a name of this process first: an interrupted run never leaves half a clip, and
  // test processes running side by side never read or overwrite each other's half-written file.
  const QString partial = cacheDir() + "/" + name + ".partial" + processTag() + ".mp4";
  // The colour source lasts 6 s, apad extends the audio with silence, and -t 6 cuts both streams
  // to 6 s, so speech shorter than the clip still yields a full 6-second file.
  run("ffmpeg", QStringList{"-y", "-v", "error", "-f", "lavfi", "-i", "color=c=navy:s=320x240:r=25:d=6"} + audioInput +
                    QStringList{"-af", "apad", "-t", "6", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac",
                                "-ar", "44100", partial});
  // QFile::rename does not overwrite, so if another process placed the clip first, this rename
  // fails and that clip is returned.
  QFile::rename(partial, video);
  return video;
}

}  // namespace

QString speechVideo() {
  const QString speech = cacheDir() + "/speech.wav";
  if (!QFile::exists(speech)) {
    const QString partial = cacheDir() + "/speech.partial" + processTag() + ".wav";
    // The wav is cached the same way, before the clip that is built on it.
    run("espeak-ng", {"-v", "vi", "-w", partial, "Xin chào các bạn, hôm nay trời rất đẹp. Chúng ta cùng đi chơi nhé."});
    QFile::rename(partial, speech);
  }
  return clipWithAudio("speech", {"-i", speech});
}

QString speechVideoAs(const QString &file, const QStringList &codecs) {
  const QString video = cacheDir() + "/" + file;
  if (QFile::exists(video)) return video;
  const QString partial = cacheDir() + "/partial" + processTag() + "-" + file;
  // Re-encodes the cached speech clip; `codecs` goes between the input and the output path.
  run("ffmpeg", QStringList{"-y", "-v", "error", "-i", speechVideo()} + codecs + QStringList{partial});
  QFile::rename(partial, video);
  return video;
}

QString silentVideo() { return clipWithAudio("silent", {"-f", "lavfi", "-i", "anullsrc=r=44100:cl=mono"}); }

QString dataFolderWithModel(const QString &parent) {
  const QString data = parent + "/Vexila";
  QDir().mkpath(data);
  // QFile::copy does not overwrite, so files already present in the folder are kept as they are.
  QFile::copy(whisperFixture("models/tiny-random-q5_1.bin"), data + "/ggml-base-q5_1.bin");
  QFile::copy(whisperFixture("models/ggml-silero-v6.2.0.bin"), data + "/ggml-silero-v6.2.0.bin");
  return data;
}

vexila::ModelCatalogue testCatalogue() {
  // Built once, on the first call; every call returns a copy, so callers may change theirs freely.
  static const vexila::ModelCatalogue catalogue = [] {
    vexila::ModelCatalogue result = vexila::modelCatalogue({"http://127.0.0.1:9/", "http://127.0.0.1:9/"});
    QFile model(whisperFixture("models/tiny-random-q5_1.bin"));
    EXPECT_TRUE(model.open(QIODevice::ReadOnly));
    QCryptographicHash digest(QCryptographicHash::Sha256);
    // Reads the whole model through the device, leaving it at its end; size() still gives the
    // file's length.
    digest.addData(&model);
    for (vexila::ModelInfo &entry : result.models) {
      if (entry.file != "ggml-base-q5_1.bin") continue;
      entry.sizeBytes = model.size();
      entry.sha256 = QString::fromLatin1(digest.result().toHex());
    }
    return result;
  }();
  return catalogue;
}

qint64 probeDurationMs(const QString &path) {
  const QString seconds = run("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of",
                                          "default=noprint_wrappers=1:nokey=1", path});
  // ffprobe prints seconds such as "6.000000", which gives 6000. The cast drops any fraction of a
  // millisecond, and output that is not a number gives 0.
  return static_cast<qint64>(seconds.trimmed().toDouble() * 1000.0);
}

#ifdef VEXILA_CATALOGUE_CLI_PATH  // only in the programs that run vexila-cli
void startCli(QProcess &process, const QString &home, const QStringList &arguments,
              const vexila::ModelCatalogue &catalogue) {
  // Rewritten on every start, so each run sees the catalogue it was given.
  const QString catalogueFile = home + "/model-catalogue.json";
  writeCatalogueFile(catalogueFile, catalogue);
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("XDG_DATA_HOME", home);
  process.setProcessEnvironment(environment);
  // The catalogue file's path is the first argument, ahead of the command and its arguments.
  process.start(VEXILA_CATALOGUE_CLI_PATH, QStringList{catalogueFile} + arguments);
}

CliRun runCli(const QString &home, const QStringList &arguments, const vexila::ModelCatalogue &catalogue) {
  QProcess process;
  startCli(process, home, arguments, catalogue);
  process.waitForFinished(-1);
  return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
          QString::fromUtf8(process.readAllStandardError())};
}
#endif

}  // namespace pipeline_fixture
