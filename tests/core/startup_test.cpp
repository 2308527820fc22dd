/*
 * Tests start-up of the process: the data folder comes from XDG_DATA_HOME and is created with its
 * parents, and the data folder and the settings abort the process when set a second time. A stored
 * PhoWhisper model choice is cleared and its files deleted, while other models and choices stay.
 * startUp fills both process-wide values from the environment, and the license lists keep their
 * order and texts. The set-once checks run inside death tests, so each runs in a child process and
 * the test process itself never sets them.
 */
#include "core/startup.h"

#include "core/data_dir.h"
#include "core/licenses.h"
#include "speech/model_store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vexila;

namespace {

// Creates the file empty, or truncates it if it exists. A failed open stops only this helper, not
// the calling test body, because ASSERT returns from the function it is in.
void touch(const QString &path) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

}  // namespace

// The folders a/b do not exist yet, so the second check proves that resolveDataDir creates the
// missing parents and not just the last folder.
TEST(Startup, DataDirFollowsXdgDataHomeAndIsCreatedWithParents) {
  QTemporaryDir tmp;
  const QString base = tmp.path() + "/a/b";
  qputenv("XDG_DATA_HOME", base.toUtf8());
  EXPECT_EQ(resolveDataDir(), base + "/Vexila");
  EXPECT_TRUE(QDir(base + "/Vexila").exists());
}

TEST(Startup, ProcessWideValuesAreSetOnlyOnce) {
  // The threadsafe style runs each death statement in a freshly started copy of the test binary,
  // so the values set there never reach this process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The first call succeeds and the second must abort with a message matching "dataDir". The
  // settings block below must do the same with "settings".
  EXPECT_DEATH(
      {
        setDataDir("/a");
        setDataDir("/b");
      },
      "dataDir");
  EXPECT_DEATH(
      {
        QTemporaryDir tmp;
        setSettings(std::make_unique<AppSettings>(tmp.path()));
        setSettings(std::make_unique<AppSettings>(tmp.path()));
      },
      "settings");
}

TEST(Startup, AChosenPhoWhisperModelIsClearedAndItsFilesDeleted) {
  QTemporaryDir tmp;
  const QDir dir(tmp.path());
  // The chosen file, then a partial .part download of another PhoWhisper build, then a model of
  // another family that must survive.
  touch(dir.filePath("ggml-phowhisper-small-q5_1.bin"));
  touch(dir.filePath("ggml-phowhisper-small-q5_0.bin.part"));
  touch(dir.filePath("ggml-base-q5_1.bin"));
  {
    AppSettings settings(tmp.path());
    settings.setModel(QString("ggml-phowhisper-small-q5_1.bin"));
    retirePhoWhisper(settings, tmp.path());
    EXPECT_FALSE(settings.model().has_value());
  }
  // A new AppSettings read from the same folder shows that the cleared choice was saved, not only
  // dropped in memory.
  EXPECT_FALSE(AppSettings(tmp.path()).model().has_value());
  EXPECT_FALSE(QFile::exists(dir.filePath("ggml-phowhisper-small-q5_1.bin")));
  EXPECT_FALSE(QFile::exists(dir.filePath("ggml-phowhisper-small-q5_0.bin.part")));
  EXPECT_TRUE(QFile::exists(dir.filePath("ggml-base-q5_1.bin")));

  // With a model of another family chosen, retiring changes nothing.
  AppSettings other(tmp.path());
  other.setModel(QString("ggml-base-q5_1.bin"));
  retirePhoWhisper(other, tmp.path());
  EXPECT_EQ(other.model(), QString("ggml-base-q5_1.bin"));
}

TEST(Startup, StartUpSetsTheDataDirAndSettingsFromTheEnvironment) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  QTemporaryDir tmp;
  qputenv("XDG_DATA_HOME", tmp.path().toUtf8());
  QDir(tmp.path()).mkpath("Vexila");
  QFile file(tmp.path() + "/Vexila/settings.json");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The stored model is a PhoWhisper one, so the child expects startUp to have cleared it while
  // keeping the theme and language. The child also expects onboarded to be true, which
  // settings.json never sets.
  file.write(R"({"theme":"dark","model":"ggml-phowhisper-small-q5_0.bin","language":"en"})");
  file.close();
  // In a child process: the process-wide values can be set only once.
  EXPECT_EXIT(
      {
        startUp();
        const bool ok = dataDir() == tmp.path() + "/Vexila" && settings().themeMode() == ThemeMode::dark &&
                        !settings().model() && settings().language() == "en" && settings().onboarded() &&
                        LicenseRegistry::entries().size() == applicationLicenses().size() + libraryLicenses().size();
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(Licenses, ApplicationEntriesInOrderWithTheFontTexts) {
  const QList<LicenseEntry> entries = applicationLicenses();
  QStringList names;
  for (const LicenseEntry &entry : entries) names << entry.packages;
  // The application entries must come in exactly this order. From the fifth entry on, every entry
  // is a font and must mention the Open Font License.
  EXPECT_EQ(names, QStringList({"Whisper (OpenAI)", "whisper.cpp", "Silero VAD", "Phosphor Icons", "Be Vietnam Pro",
                                "Montserrat", "Lexend", "Anton", "Playfair Display", "Dancing Script", "Baloo 2"}));
  EXPECT_EQ(entries[0].text, "MIT License. Speech models used on device.");
  for (const LicenseEntry &entry : entries.mid(4))
    EXPECT_TRUE(entry.text.contains("Open Font License")) << entry.packages[0].toStdString();
  // Every library entry needs some text besides whitespace.
  for (const LicenseEntry &entry : libraryLicenses()) EXPECT_FALSE(entry.text.trimmed().isEmpty());
}
