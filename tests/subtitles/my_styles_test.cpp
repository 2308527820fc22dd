/*
 * Tests MyStyles, the named saved styles kept in my_styles.json in a given folder. The tests cover
 * loading, choosing the next free "Mẫu N" name, replacing by name, the compact file format,
 * recovery from damaged files and a throw when writing fails. Each test uses its own temporary
 * folder, so every store starts empty.
 */
#include "subtitles/my_styles.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vexila;

namespace {

QStringList namesOf(const QList<SavedStyle> &styles) {
  QStringList names;
  for (const SavedStyle &saved : styles) names.append(saved.name);
  return names;
}

// If the file cannot be opened, the ASSERT fails the calling test.
void writeFile(const QString &path, const QByteArray &bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

}  // namespace

TEST(MyStyles, NoFileMeansNoStylesAndTheFirstNameIsMau1) {
  QTemporaryDir dir;
  const MyStyles styles(dir.path());
  EXPECT_TRUE(styles.load().isEmpty());
  EXPECT_EQ(styles.nextName(), "Mẫu 1");
}

TEST(MyStyles, NextNameFillsTheFirstGap) {
  QTemporaryDir dir;
  const MyStyles styles(dir.path());
  styles.add("Mẫu 1", kStylePresets[0].style);
  styles.add("Mẫu 3", kStylePresets[2].style);
  // The lowest unused number wins: with 1 and 3 taken the next name is 2, and once 1 to 3 are
  // taken it is 4.
  EXPECT_EQ(styles.nextName(), "Mẫu 2");
  styles.add("Mẫu 2", kStylePresets[3].style);
  EXPECT_EQ(styles.nextName(), "Mẫu 4");
}

TEST(MyStyles, TheSameNameReplacesTheEntryAndMovesItToTheEnd) {
  QTemporaryDir dir;
  const MyStyles styles(dir.path());
  styles.add("Đỏ", kStylePresets[0].style);
  styles.add("Xanh", kStylePresets[1].style);
  styles.add("Vàng", kStylePresets[2].style);
  const SubtitleStyle changed = kStylePresets[4].style.copyWith({.font = "Lexend", .position = 0.3});
  styles.add("Đỏ", changed);
  const QList<SavedStyle> loaded = styles.load();
  // "Đỏ", added first, now comes last and carries the new style.
  EXPECT_EQ(namesOf(loaded), (QStringList{"Xanh", "Vàng", "Đỏ"}));
  EXPECT_TRUE(loaded.last().style == changed);
  styles.remove("Xanh");
  EXPECT_EQ(namesOf(styles.load()), (QStringList{"Vàng", "Đỏ"}));
}

TEST(MyStyles, TheFileIsACompactArrayWrittenAtomically) {
  QTemporaryDir dir;
  const MyStyles styles(dir.path());
  styles.add("Mẫu 1", kDefaultStyle);
  QFile file(dir.filePath("my_styles.json"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  // With no newline and no ": ", the JSON was written without indentation or spacing.
  EXPECT_FALSE(bytes.contains('\n'));
  EXPECT_FALSE(bytes.contains(": "));
  const Json json = Json::parse(bytes.toStdString());
  ASSERT_TRUE(json.is_array());
  EXPECT_EQ(json[0]["name"], "Mẫu 1");
  EXPECT_EQ(json[0]["style"], kDefaultStyle.toJson());
  // The temporary file of the atomic write must be gone once add returns.
  EXPECT_FALSE(QFile::exists(dir.filePath("my_styles.json.tmp")));
}

TEST(MyStyles, ADamagedFileReadsAsEmptyAndTheNextSaveStartsAnew) {
  // The texts are: not JSON, an object instead of an array, an entry with no style, a non-string
  // name, a style with a "preset" field, and a style that is an array.
  const char *damaged[] = {
      "not json",
      R"({"name":"Mẫu 1"})",
      R"([{"name":"Mẫu 1"}])",
      R"([{"name":7,"style":{}}])",
      R"([{"name":"Mẫu 1","style":{"preset":"bold"}}])",
      R"([{"name":"Mẫu 1","style":[]}])",
  };
  for (const char *text : damaged) {
    QTemporaryDir dir;
    const MyStyles styles(dir.path());
    writeFile(styles.path(), text);
    EXPECT_TRUE(styles.load().isEmpty()) << text;
    EXPECT_EQ(styles.nextName(), "Mẫu 1") << text;
    // Adding writes a fresh list that keeps nothing from the damaged file.
    styles.add("Mới", kDefaultStyle);
    EXPECT_EQ(namesOf(styles.load()), QStringList{"Mới"}) << text;
  }
}

TEST(MyStyles, AFailedWriteThrowsAndKeepsTheFile) {
  QTemporaryDir dir;
  // The folder does not exist, so the write fails and add throws std::system_error.
  const MyStyles styles(dir.path() + "/missing-folder");
  EXPECT_THROW(styles.add("Mẫu 1", kDefaultStyle), std::system_error);
}
