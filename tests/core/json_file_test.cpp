#include "core/json_file.h"

#include <gtest/gtest.h>
#include <string>

using namespace vexila;

namespace {

std::string nestedArrays(int levels) { return std::string(size_t(levels), '[') + std::string(size_t(levels), ']'); }

std::string nestedObjects(int levels) {
  std::string text;
  for (int i = 0; i < levels; ++i) text += "{\"a\":";
  return text + "1" + std::string(size_t(levels), '}');
}

}  // namespace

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
