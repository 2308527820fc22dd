// Model files that are not what the catalogue lists, through the commands that look at them.
#include "local_http_server.h"
#include "pipeline_fixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <random>

namespace {

using namespace pipeline_fixture;

// The name under which dataFolderWithModel installs the small test model; the tests refer to this
// model by the label "Nhẹ".
const QString kLightModel = QStringLiteral("ggml-base-q5_1.bin");

// A missing or unreadable file reads as empty, so it compares equal to an empty file.
QByteArray readFile(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Does not create folders, and the number of bytes written must match.
void writeFile(const QString &path, const QByteArray &bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray testModel() { return readFile(QStringLiteral(VEXILA_FIXTURES_DIR "/models/tiny-random-q5_1.bin")); }

// Seeded bytes of the test model's size: a file the catalogue's size check lets through.
QByteArray damagedModel() {
  // The fixed seed gives the same bytes on every run, so their SHA-256 used below stays the same;
  // char() keeps each number's low byte.
  std::mt19937 random(7);
  QByteArray bytes(testModel().size(), '\0');
  for (char &byte : bytes) byte = char(random());
  return bytes;
}

// The line of `models` that lists the model named `label`.
QString modelLine(const QString &listing, const QString &label) {
  // Each listing line starts with a two-character mark, "* " or two spaces, which mid(2) skips.
  // The trailing space keeps one label from matching a longer one that begins with it. An empty
  // result contains nothing, so any check on it fails.
  for (const QString &line : listing.split('\n'))
    if (line.mid(2).startsWith(label + " ")) return line;
  return {};
}

// Runs the program without a catalogue file, so its own catalogue applies. Under it, both the
// small test model and an empty file under the light model's name must be listed as not
// downloaded, while the real voice-activity model counts.
TEST(ModelFiles, TheInstalledProgramCountsOnlyAModelOfTheCataloguesSize) {
  QTemporaryDir home;
  const QString data = dataFolderWithModel(home.path());  // a small model under the light model's name
  // Both passes share one home; the second pass overwrites the file with nothing.
  for (const QByteArray &bytes : {testModel(), QByteArray()}) {
    writeFile(data + "/" + kLightModel, bytes);
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_DATA_HOME", home.path());
    process.setProcessEnvironment(environment);
    process.start(VEXILA_CLI_PATH, {"models"});
    ASSERT_TRUE(process.waitForFinished(-1));
    const QString listing = QString::fromUtf8(process.readAllStandardOutput());
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_TRUE(modelLine(listing, "Nhẹ").contains("chưa tải")) << listing.toStdString();
    EXPECT_FALSE(listing.contains("\n*") || listing.startsWith("*")) << "no model is offered for recognition";
    EXPECT_TRUE(listing.contains(QRegularExpression("VAD .* đã tải"))) << "the real voice-activity model counts";
  }
}

// One local server serves the true test model, and the light entry's URL is pointed at it. Each
// bad file must be listed as absent, refused for subtitling, and then replaced by exactly one
// download.
TEST(ModelFiles, AModelFileOfAnotherSizeIsNotPresentAndIsDownloadedAgain) {
  const QByteArray model = testModel();
  LocalHttpServer server;
  server.serveFile("/models/" + kLightModel.toStdString(), model.toStdString());
  vexila::ModelCatalogue catalogue = testCatalogue();
  for (vexila::ModelInfo &entry : catalogue.models)
    if (entry.file == kLightModel)
      entry.url = QString::fromStdString(server.url("/models/" + kLightModel.toStdString()));

  const struct {
    const char *name;
    QByteArray bytes;
  } cases[] = {
      {"empty", {}},
      {"cut short", model.left(model.size() / 2)},
      {"an error page", "<html><body>404</body></html>"},
  };
  // The server lives across cases, so its request count grows by one per case.
  int requests = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir home;
    const QString path = dataFolderWithModel(home.path()) + "/" + kLightModel;
    // Overwrites the copied test model with the case's bytes.
    writeFile(path, c.bytes);

    const CliRun before = runCli(home.path(), {"models"}, catalogue);
    // Two spaces instead of "* " mean the model is not offered.
    EXPECT_TRUE(modelLine(before.out, "Nhẹ").startsWith("  ")) << before.out.toStdString();
    EXPECT_TRUE(modelLine(before.out, "Nhẹ").contains("chưa tải")) << before.out.toStdString();
    const CliRun refused = runCli(home.path(), {"subtitle", speechVideo()}, catalogue);
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.err.contains("Chưa có model nhận diện giọng nói. Hãy tải model bằng: vexila-cli download Nhẹ"))
        << refused.err.toStdString();

    const CliRun download = runCli(home.path(), {"download", "Nhẹ"}, catalogue);
    ASSERT_EQ(download.status, 0) << download.err.toStdString();
    // download prints the path it saved to, which is the bad file's own path.
    EXPECT_EQ(download.out.trimmed(), path);
    EXPECT_EQ(server.requestCount("/models/" + kLightModel.toStdString()), ++requests);
    EXPECT_EQ(readFile(path), model);
    // No partial file may remain after the download.
    EXPECT_FALSE(QFileInfo::exists(path + ".part"));
    const CliRun after = runCli(home.path(), {"models"}, catalogue);
    EXPECT_TRUE(modelLine(after.out, "Nhẹ").startsWith("* ")) << after.out.toStdString();
    EXPECT_TRUE(modelLine(after.out, "Nhẹ").contains("đã tải")) << after.out.toStdString();
  }
}

// A model of the catalogue's size that the engine refuses is no memory shortage: one that is not
// the catalogue's file is removed and offered for download again, the catalogue's own is kept.
TEST(ModelFiles, AModelTheEngineRefusesIsToldAsDamagedNotAsAMemoryShortage) {
  // A copy of the test catalogue whose light-model digest is that of the damaged bytes, so the
  // same file counts as the catalogue's own there. testCatalogue returns a copy, leaving the
  // shared catalogue unchanged.
  vexila::ModelCatalogue listsTheDamagedFile = testCatalogue();
  for (vexila::ModelInfo &entry : listsTheDamagedFile.models)
    if (entry.file == kLightModel)
      entry.sha256 = QString::fromLatin1(QCryptographicHash::hash(damagedModel(), QCryptographicHash::Sha256).toHex());
  const struct {
    const char *name;
    vexila::ModelCatalogue catalogue;
    QString message;
    bool removed;
  } cases[] = {
      {"damaged on disk", testCatalogue(),
       "Model \"Nhẹ\" bị hỏng nên đã được xóa khỏi máy. Hãy tải lại model này trong mục Model.", true},
      {"the catalogue's own file", listsTheDamagedFile,
       "Không mở được model \"Nhẹ\". Hãy chọn model khác trong mục Model.", false},
  };
  // In both cases the file has the catalogue's size; only the digest tells them apart.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir home;
    const QString path = dataFolderWithModel(home.path()) + "/" + kLightModel;
    writeFile(path, damagedModel());
    // new succeeds with the damaged model in place; transcribe is the step expected to fail on it.
    const CliRun created = runCli(home.path(), {"new", speechVideo()}, c.catalogue);
    ASSERT_EQ(created.status, 0) << created.err.toStdString();

    const CliRun run = runCli(home.path(), {"transcribe", created.out.trimmed()}, c.catalogue);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.trimmed().endsWith(c.message)) << run.err.toStdString();
    // The failure must not be put down to a lack of memory.
    EXPECT_FALSE(run.err.contains("RAM")) << run.err.toStdString();
    // The file is gone only in the case that expects removal.
    EXPECT_EQ(QFileInfo::exists(path), !c.removed);
    const CliRun models = runCli(home.path(), {"models"}, c.catalogue);
    // The listing marks the model not downloaded exactly when its file was removed.
    EXPECT_EQ(modelLine(models.out, "Nhẹ").contains("chưa tải"), c.removed) << models.out.toStdString();
  }
}

}  // namespace
