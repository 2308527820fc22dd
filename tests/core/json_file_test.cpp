/*
 * Tests parseJson and readJsonFile against the nesting limit kMaxJsonDepth and the size limit
 * kMaxJsonBytes. Text past either limit, or text that is not JSON, must raise JsonFormatError
 * rather than parse.
 */
#include "core/json_file.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <string>

using namespace vexila;

namespace {

// Arrays nested `levels` deep; 3 gives [[[]]].
std::string nestedArrays(int levels) { return std::string(size_t(levels), '[') + std::string(size_t(levels), ']'); }

// Objects nested `levels` deep around a 1; 2 gives {"a":{"a":1}}.
std::string nestedObjects(int levels) {
  std::string text;
  for (int i = 0; i < levels; ++i) text += "{\"a\":";
  return text + "1" + std::string(size_t(levels), '}');
}

}  // namespace

// Depth is counted over the whole text, so an array holding a kMaxJsonDepth-deep item is one level
// too deep. Empty and cut-off text fail too, as does a valid 1 placed after kMaxJsonBytes + 1
// spaces.
TEST(JsonFile, TextPastTheLimitsOrNotJsonIsDamaged) {
  struct Case {
    std::string text;
    bool accepted;
  };
  const std::vector<Case> cases{
      {nestedArrays(kMaxJsonDepth), true},
      {nestedObjects(kMaxJsonDepth), true},
      {nestedArrays(kMaxJsonDepth + 1), false},
      {nestedObjects(kMaxJsonDepth + 1), false},
      {nestedObjects(100000), false},
      {"[" + nestedArrays(kMaxJsonDepth) + "," + nestedArrays(2) + "]", false},
      {"{\"a\": [1, 2", false},
      {"", false},
      {std::string(size_t(kMaxJsonBytes) + 1, ' ') + "1", false},
  };
  for (const Case &c : cases) {
    const std::string label = c.text.substr(0, 40);
    if (c.accepted) {
      EXPECT_NO_THROW(parseJson(c.text)) << label;
    } else {
      EXPECT_THROW(parseJson(c.text), JsonFormatError) << label;
    }
  }
}

// Files are read in pieces: a file of any length up to the limit comes back whole, one past it
// is damaged.
TEST(JsonFile, FileIsReadWholeUpToTheSizeLimit) {
  // Exactly kMaxJsonBytes long: kMaxJsonBytes − 7 spaces, then the seven bytes of [1,2,3]; one
  // more space makes it too long.
  const std::string padded = std::string(size_t(kMaxJsonBytes) - 7, ' ') + "[1,2,3]";
  struct Case {
    std::string text;
    bool accepted;
  };
  const std::vector<Case> cases{
      {"{\"a\":[1,2]}", true},
      {std::string(200000, ' ') + "[1,2,3]", true},
      {padded, true},
      {padded + " ", false},
  };
  const QTemporaryDir dir;
  for (const Case &c : cases) {
    QFile file(dir.filePath("file.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(c.text.data(), qint64(c.text.size()));
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::string label = std::to_string(c.text.size()) + " bytes";
    if (c.accepted) {
      // An accepted file must parse to the same value as its text does in memory.
      EXPECT_EQ(readJsonFile(file), parseJson(c.text)) << label;
    } else {
      EXPECT_THROW(readJsonFile(file), JsonFormatError) << label;
    }
  }
}
