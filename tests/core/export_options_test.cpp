/*
 * Table tests of exportOptions, which offers export sizes keyed to the source's shorter side, and
 * of the bitrate and file size estimates each option gives.
 */
#include "core/export_options.h"

#include <gtest/gtest.h>

using namespace vexila;

namespace {

// One source size and the options expected for it, in the order offered.
struct OptionsCase {
  int width, height;
  QList<ExportOption> expected;
};

// A source no taller than 720 on its shorter side gets only its own size, labelled Gốc; a larger
// one adds 720 and 1080 steps below it. For 1001 × 1999 the 720 step scales the long side to 1999
// × 720 / 1001 ≈ 1437.9, which gives 1438.
TEST(ExportOptions, SizesAndLabelsFollowTheShorterSide) {
  const std::vector<OptionsCase> cases = {
      {1920, 1080, {{"720p · nhẹ", 720, 1280, 720}, {"1080p · gốc", std::nullopt, 1920, 1080}}},
      {1280, 720, {{"Gốc (720p)", std::nullopt, 1280, 720}}},
      {3840,
       2160,
       {{"720p · nhẹ", 720, 1280, 720}, {"1080p · nét", 1080, 1920, 1080}, {"2160p · gốc", std::nullopt, 3840, 2160}}},
      // a portrait source reframed to 1:1 exports from its 1080 × 1080 frame
      {1080, 1080, {{"720p · nhẹ", 720, 720, 720}, {"1080p · gốc", std::nullopt, 1080, 1080}}},
      {480, 854, {{"Gốc (480p)", std::nullopt, 480, 854}}},
      // sides are rounded to the nearest even number
      {1001, 1999, {{"720p · nhẹ", 720, 720, 1438}, {"Gốc (1001p)", std::nullopt, 1001, 1999}}},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(exportOptions(c.width, c.height), c.expected) << c.width << "x" << c.height;
  }
}

TEST(ExportOptions, BitrateIsHeldToItsRangeAndEstimateCountsTheSound) {
  // 2 027 520 is 1280 × 720 × 2.2; the 4K source is held down to 12 000 000, and 320 × 240 is
  // raised to 1 000 000.
  EXPECT_EQ((ExportOption{"", 720, 1280, 720}.videoBitrate()), 2'027'520);
  EXPECT_EQ((ExportOption{"", std::nullopt, 3840, 2160}.videoBitrate()), 12'000'000);
  EXPECT_EQ((ExportOption{"", std::nullopt, 320, 240}.videoBitrate()), 1'000'000);
  // (2 027 520 + 128 000) / 8 bytes per second for 60 s
  EXPECT_EQ((ExportOption{"", 720, 1280, 720}.estimateBytes(60'000)), 16'166'400);
  // (1 000 000 + 128 000) / 8 is 141 000 bytes a second, so 1 ms comes to 141 bytes.
  EXPECT_EQ((ExportOption{"", std::nullopt, 320, 240}.estimateBytes(1)), 141);
  EXPECT_EQ((ExportOption{"", std::nullopt, 320, 240}.estimateBytes(0)), 0);
}

}  // namespace
