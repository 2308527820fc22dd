/*
 * Tests the user's replacement dictionary, which is kept as a JSON object in a file under a
 * temporary directory. add and remove rewrite the whole file, load reads it back, and
 * applyDictionary applies the loaded entries to cues. Each test gets a fresh directory, so the
 * file is absent until a test writes it through the fixture or the dictionary.
 */
#include "speech/dictionary.h"

#include "cue_fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vexila;

namespace {

class DictionaryTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(_dir.isValid()); }

  void writeFile(const QByteArray &bytes) {
    QFile file(dictionary.path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }

  QByteArray readFile() const {
    QFile file(dictionary.path());
    // A file that cannot be opened reads as empty bytes, so a missing file and an empty file look
    // the same here.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  QTemporaryDir _dir;
  // Declared after _dir so that the directory exists, and its path is known, when the dictionary
  // is built. Members are initialised in declaration order.
  Dictionary dictionary{_dir.path()};
};

TEST_F(DictionaryTest, MissingFileIsEmptyAndNothingIsWritten) {
  EXPECT_TRUE(dictionary.load().isEmpty());
  EXPECT_FALSE(QFile::exists(dictionary.path()));
}

TEST_F(DictionaryTest, AddStoresTrimmedLowerCaseKeysCompactly) {
  dictionary.add(u"  Sai Gon "_qs, u" Sài Gòn "_qs);
  dictionary.add(u"ai"_qs, u"AI"_qs);
  dictionary.add(u"SAI GON"_qs, u"TP.HCM"_qs);
  // After trimming and lower-casing, the third add names the same key as the first. It replaces
  // that value, and the key keeps its first position in the file.
  EXPECT_EQ(dictionary.load(), (Replacements{{u"sai gon"_qs, u"TP.HCM"_qs}, {u"ai"_qs, u"AI"_qs}}));
  EXPECT_EQ(readFile(), QByteArray(R"({"sai gon":"TP.HCM","ai":"AI"})"));
  // Saving goes through a temporary file beside the dictionary, and none may be left after a
  // successful save.
  EXPECT_FALSE(QFile::exists(dictionary.path() + u".tmp"_qs));
}

TEST_F(DictionaryTest, EntriesCorrectEveryCapitalisation) {
  dictionary.add(u" Sai Gon "_qs, u"Sài Gòn"_qs);
  const Segments cues = {cue(0, 1000, u"Sai Gon, SAI GON, sai gon"_qs)};
  EXPECT_EQ(applyDictionary(cues, dictionary.load())[0].text, u"Sài Gòn, Sài Gòn, Sài Gòn"_qs);
}

TEST_F(DictionaryTest, RemovingTheLastEntryLeavesAnEmptyObject) {
  dictionary.add(u"ai"_qs, u"AI"_qs);
  dictionary.remove(u"ai"_qs);
  EXPECT_EQ(readFile(), QByteArray("{}"));
  EXPECT_TRUE(dictionary.load().isEmpty());
}

TEST_F(DictionaryTest, DamagedFileReadsEmptyAndIsOverwrittenByTheNextAdd) {
  // 100000 nested objects: deeply nested input must read as empty rather than fail.
  writeFile(QByteArray("{\"a\":").repeated(100000) + "1" + QByteArray("}").repeated(100000));
  EXPECT_TRUE(dictionary.load().isEmpty());
  writeFile("{\"ai\": \"AI\"");
  EXPECT_TRUE(dictionary.load().isEmpty());
  // The add starts from the empty result, so nothing of the damaged file survives.
  dictionary.add(u"x"_qs, u"y"_qs);
  EXPECT_EQ(readFile(), QByteArray(R"({"x":"y"})"));
}

TEST_F(DictionaryTest, WrongShapesFail) {
  // Valid JSON of the wrong shape throws, unlike damaged text, which reads as empty.
  for (const QByteArray &bytes : {QByteArray("[1, 2]"), QByteArray(R"({"ai": 1})")}) {
    writeFile(bytes);
    EXPECT_THROW(dictionary.load(), JsonTypeError) << bytes.toStdString();
  }
}

TEST_F(DictionaryTest, EmptyObjectLoadsEmpty) {
  writeFile("{}");
  EXPECT_TRUE(dictionary.load().isEmpty());
}

TEST_F(DictionaryTest, FailedSaveKeepsTheOldFile) {
  dictionary.add(u"ai"_qs, u"AI"_qs);
  // A folder where the temporary file should go makes the write fail.
  ASSERT_TRUE(QDir().mkdir(dictionary.path() + u".tmp"_qs));
  // The failed save throws and leaves the previous contents readable.
  EXPECT_THROW(dictionary.add(u"x"_qs, u"y"_qs), std::system_error);
  EXPECT_EQ(readFile(), QByteArray(R"({"ai":"AI"})"));
}

}  // namespace
