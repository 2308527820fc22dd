/*
 * Tests AppSettings, which reads theme, model, language and onboarded from settings.json in the
 * given folder and writes all four keys back. Keys are read in that order. At the first value of
 * the wrong type, that key and every later one fall back to defaults, with onboarded falling back
 * to false. Unreadable files give all defaults. Setters emit a change signal only when the value
 * actually differs, and a failed write throws after the value in memory has already changed.
 */
#include "core/app_settings.h"

#include "text_file.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <system_error>

using namespace vexila;

namespace {

// The four values a settings file is expected to yield.
struct Read {
  ThemeMode theme;
  std::optional<QString> model;
  QString language;
  bool onboarded;
};

}  // namespace

TEST(AppSettings, ReadsWhatItCanAndStopsAtTheFirstDamagedValue) {
  struct Case {
    const char *file;  // nullptr: no file at all
    Read expected;
  };
  // A file that exists but lacks onboarded counts as onboarded ({} gives true), while no file or a
  // damaged value gives false. An unknown theme such as sepia falls back to system without
  // stopping the later keys, and null is treated as absent.
  const std::vector<Case> cases{
      {nullptr, {ThemeMode::system, std::nullopt, "vi", false}},
      {"{}", {ThemeMode::system, std::nullopt, "vi", true}},
      {R"({"theme":"sepia","model":"m.bin","language":"en","onboarded":false})",
       {ThemeMode::system, "m.bin", "en", false}},
      {R"({"theme":"dark","model":5,"language":"en","onboarded":true})", {ThemeMode::dark, std::nullopt, "vi", false}},
      {R"({"theme":"light","model":"m.bin","language":7,"onboarded":true})", {ThemeMode::light, "m.bin", "vi", false}},
      {R"({"theme":"light","model":null,"language":null,"onboarded":null})",
       {ThemeMode::light, std::nullopt, "vi", true}},
      {R"({"theme":"dark","language":"ja","onboarded":"yes"})", {ThemeMode::dark, std::nullopt, "ja", false}},
      {R"({"theme":"dark")", {ThemeMode::system, std::nullopt, "vi", false}},
      {R"(["dark"])", {ThemeMode::system, std::nullopt, "vi", false}},
      {"\xff\xfe{", {ThemeMode::system, std::nullopt, "vi", false}},
  };
  for (const Case &c : cases) {
    QTemporaryDir tmp;
    if (c.file) writeText(tmp.filePath("settings.json"), c.file);
    const AppSettings settings(tmp.path());
    const char *label = c.file ? c.file : "(no file)";
    EXPECT_EQ(settings.themeMode(), c.expected.theme) << label;
    EXPECT_EQ(settings.model(), c.expected.model) << label;
    EXPECT_EQ(settings.language(), c.expected.language) << label;
    EXPECT_EQ(settings.onboarded(), c.expected.onboarded) << label;
  }
}

TEST(AppSettings, AFileNestedTooDeeplyGivesTheDefaults) {
  QTemporaryDir tmp;
  // 100000 opening brackets followed by as many closing ones.
  writeText(tmp.filePath("settings.json"), QByteArray("[").repeated(100000) + QByteArray("]").repeated(100000));
  const AppSettings settings(tmp.path());
  EXPECT_EQ(settings.themeMode(), ThemeMode::system);
  EXPECT_EQ(settings.language(), "vi");
}

TEST(AppSettings, SettersWriteAllFourKeysInOrderWithoutIndentation) {
  QTemporaryDir tmp;
  AppSettings settings(tmp.path());
  // No file exists until a setter writes one; the first write already holds all four keys, with
  // the unset ones at their defaults.
  EXPECT_FALSE(QFile::exists(settings.filePath()));
  settings.setLanguage("en");
  EXPECT_EQ(readText(settings.filePath()), R"({"theme":"system","model":null,"language":"en","onboarded":false})");
  settings.setThemeMode(ThemeMode::dark);
  settings.setModel(QString("ggml-base-q5_1.bin"));
  settings.setOnboarded();
  EXPECT_EQ(readText(settings.filePath()),
            R"({"theme":"dark","model":"ggml-base-q5_1.bin","language":"en","onboarded":true})");

  const AppSettings reread(tmp.path());
  EXPECT_EQ(reread.themeMode(), ThemeMode::dark);
  EXPECT_EQ(reread.model(), QString("ggml-base-q5_1.bin"));
  EXPECT_EQ(reread.language(), "en");
  EXPECT_TRUE(reread.onboarded());
}

TEST(AppSettings, WatchersHearOnlyRealChanges) {
  QTemporaryDir tmp;
  AppSettings settings(tmp.path());
  QSignalSpy themes(&settings, &AppSettings::themeModeChanged);
  QSignalSpy models(&settings, &AppSettings::modelChanged);
  QSignalSpy languages(&settings, &AppSettings::languageChanged);
  // Setting system, null and vi, which are the starting values, emits nothing, and the repeated
  // a.bin emits nothing either; each spy counts only its one real change.
  settings.setThemeMode(ThemeMode::system);
  settings.setThemeMode(ThemeMode::light);
  settings.setModel(std::nullopt);
  settings.setModel(QString("a.bin"));
  settings.setModel(QString("a.bin"));
  settings.setLanguage("vi");
  settings.setLanguage("auto");
  EXPECT_EQ(themes.count(), 1);
  EXPECT_EQ(models.count(), 1);
  EXPECT_EQ(languages.count(), 1);
}

TEST(AppSettings, AFailedWriteReachesTheCallerAfterTheValueChanged) {
  QTemporaryDir tmp;
  // The folder does not exist, so the write fails, yet the new language is still held in memory.
  AppSettings settings(tmp.filePath("missing-folder"));
  EXPECT_THROW(settings.setLanguage("en"), std::system_error);
  EXPECT_EQ(settings.language(), "en");
}
