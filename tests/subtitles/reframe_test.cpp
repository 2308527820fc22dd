/*
 * Tests the frame table and reframing helpers. They cover which keys have a ratio, when a frame
 * changes a video's shape, the output size for a frame, rounding to even sizes, a project's output
 * frame, and which frames the sheet offers along with its footer text.
 */
#include "subtitles/reframe.h"

#include "core/project.h"

#include <gtest/gtest.h>

using namespace vexila;

TEST(Reframe, RatiosOfTheFrameTable) {
  EXPECT_FALSE(ratioOf("source"));
  EXPECT_FALSE(ratioOf("2:3"));
  // A ratio is width over height, so 9:16 is 0.5625.
  EXPECT_DOUBLE_EQ(*ratioOf("9:16"), 0.5625);
  EXPECT_DOUBLE_EQ(*ratioOf("16:9"), 16.0 / 9.0);
}

TEST(Reframe, ReframesOnlyWhenTheShapeDiffersByMoreThanOneHundredth) {
  struct Case {
    int width, height;
    const char *frame;
    bool reframes;
  };
  // 853×480 is 1.7771, within a hundredth of 16:9 at 1.7778, so it is not reframed. A zero height
  // and "source" are never reframed.
  const Case cases[] = {
      {1920, 1080, "16:9", false}, {1920, 1080, "9:16", true}, {853, 480, "16:9", false},     {853, 480, "1:1", true},
      {1080, 1920, "9:16", false}, {1920, 0, "9:16", false},   {1920, 1080, "source", false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(reframes(c.width, c.height, c.frame), c.reframes) << c.width << "x" << c.height << " " << c.frame;
}

TEST(Reframe, OutputSizeKeepsTheShorterSideAndIsEven) {
  struct Case {
    int width, height;
    const char *frame;
    QSize size;
  };
  // The shorter side is kept: 1280×720 at 4:5 keeps 720 as the width, and the height is 720 / 0.8
  // = 900. For 853×481 at 16:9, the side is evened to 482 and the width comes from the ratio as
  // 856.
  const Case cases[] = {
      {1920, 1080, "9:16", {1080, 1920}},   {1080, 1920, "16:9", {1920, 1080}}, {1280, 720, "4:5", {720, 900}},
      {640, 360, "1:1", {360, 360}},        {640, 360, "4:5", {360, 450}},      {853, 480, "1:1", {480, 480}},
      {1921, 1081, "source", {1921, 1081}}, {0, 720, "1:1", {0, 720}},          {853, 481, "16:9", {856, 482}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(frameSize(c.width, c.height, c.frame), c.size) << c.width << "x" << c.height << " " << c.frame;
}

TEST(Reframe, EvenRoundsHalfAwayFromZeroAndIsAtLeastTwo) {
  // Values round to the nearest even number: 853 lies halfway between 852 and 854 and goes up,
  // 480.9 is nearer 480, and anything below 2 becomes 2.
  EXPECT_EQ(even(853.0), 854);
  EXPECT_EQ(even(855.0), 856);
  EXPECT_EQ(even(481.0), 482);
  EXPECT_EQ(even(480.9), 480);
  EXPECT_EQ(even(0.0), 2);
  EXPECT_EQ(even(1.0), 2);
}

TEST(Reframe, ProjectOutputFrame) {
  Project project("p", "/tmp/p", currentTimestamp(), "vi");
  project.width = 1920;
  project.height = 1080;
  EXPECT_FALSE(project.reframed());
  EXPECT_EQ(project.outFrame(), QSize(1920, 1080));
  project.frame = "16:9";
  EXPECT_FALSE(project.reframed());
  EXPECT_EQ(project.outFrame(), QSize(1920, 1080));
  project.frame = "9:16";
  EXPECT_TRUE(project.reframed());
  EXPECT_EQ(project.outFrame(), QSize(1080, 1920));
}

TEST(Reframe, FrameSheetOffersOnlyFramesThatChangeTheShape) {
  auto keys = [](int width, int height) {
    QStringList out;
    for (const FrameOption &frame : framesFor(width, height)) out.append(frame.key);
    return out;
  };
  // Frames matching the video's own shape are left out, so 1080×1920 gets no 9:16. 853×480 is
  // close enough to 16:9 to lose 16:9 as well.
  EXPECT_EQ(keys(1080, 1920), QStringList({"source", "4:5", "1:1", "16:9"}));
  EXPECT_EQ(keys(1920, 1080), QStringList({"source", "9:16", "4:5", "1:1"}));
  EXPECT_EQ(keys(853, 480), QStringList({"source", "9:16", "4:5", "1:1"}));
  // Before the video's size is known every frame is offered.
  EXPECT_EQ(keys(0, 0).size(), kFrames.size());
}

TEST(Reframe, FrameSheetFooter) {
  EXPECT_EQ(frameFooter(1920, 1080, "9:16"), QString::fromUtf8("Xuất 1080×1920. Phụ đề tự xếp lại theo khung mới."));
  EXPECT_EQ(frameFooter(640, 360, "4:5"), QString::fromUtf8("Xuất 360×450. Phụ đề tự xếp lại theo khung mới."));
  EXPECT_EQ(frameFooter(1920, 1080, "16:9"), QString::fromUtf8("Giữ nguyên khung của video."));
  EXPECT_EQ(frameFooter(1920, 1080, "source"), QString::fromUtf8("Giữ nguyên khung của video."));
}
