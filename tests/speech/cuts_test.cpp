/*
 * Tests the cut-list functions, where a cut is a half-open source span [start, end) that is
 * removed from the output. normalizeCuts tidies user cuts, and findSilences derives cuts from gaps
 * between timed items. mapTime, mapSpan and mapSegments move source times onto the shortened
 * timeline. keptRanges gives what remains, and Project::outputMs subtracts the total cut length.
 */
#include "speech/cuts.h"

#include "cue_fixtures.h"

#include <gtest/gtest.h>

using namespace vexila;

namespace vexila {

inline void PrintTo(const Cut &cut, std::ostream *os) { *os << "[" << cut.start << "," << cut.end << ")"; }

}  // namespace vexila

namespace {

TEST(NormalizeCuts, ClampSortJoinDrop) {
  const struct {
    const char *name;
    Cuts cuts;
    qint64 duration;
    Cuts expected;
  } cases[] = {
      {"a gap of 200 ms joins", {{1000, 1200}, {1400, 2000}}, 5000, {{1000, 2000}}},
      {"a gap of 250 ms stays", {{1000, 1200}, {1450, 2000}}, 5000, {{1000, 1200}, {1450, 2000}}},
      {"99 ms is dropped, 100 ms kept", {{0, 99}, {1000, 1100}}, 5000, {{1000, 1100}}},
      {"cut back to the duration", {{4000, 9000}}, 5000, {{4000, 5000}}},
      {"negative start clamped", {{-500, 300}}, 5000, {{0, 300}}},
      {"sorted, and a cut inside another is absorbed",
       {{3000, 3500}, {1000, 4000}, {1200, 1300}},
       5000,
       {{1000, 4000}}},
      {"two short cuts joined are long enough", {{1000, 1060}, {1100, 1160}}, 5000, {{1000, 1160}}},
      {"a cut wholly past the duration vanishes", {{6000, 7000}}, 5000, {}},
  };
  // Cuts are clamped to [0, duration], sorted, and merged when the gap is 200 ms or less. After
  // merging, a cut shorter than 100 ms is dropped, so two 60 ms cuts 40 ms apart survive as one of
  // 160 ms.
  for (const auto &c : cases) EXPECT_EQ(normalizeCuts(c.cuts, c.duration), c.expected) << c.name;
}

TEST(FindSilences, GapsAndEdges) {
  const Segments twoWords = {word(0, 1000, u"a"_qs), word(2000, 3000, u"b"_qs)};
  const struct {
    const char *name;
    Segments items;
    qint64 duration;
    bool edges;
    qint64 minimum;
    Cuts expected;
  } cases[] = {
      {"inner gap and trailing edge", twoWords, 5000, true, 600, {{1150, 1850}, {3150, 5000}}},
      {"no edges", twoWords, 5000, false, 600, {{1150, 1850}}},
      {"a leading edge", {word(700, 1000, u"a"_qs)}, 1000, true, 600, {{0, 550}}},
      {"a 650 ms gap gives a 350 ms cut",
       {word(0, 1000, u"a"_qs), word(1650, 2000, u"b"_qs)},
       2000,
       true,
       600,
       {{1150, 1500}}},
      {"a 390 ms gap is never a cut", {word(0, 1000, u"a"_qs), word(1390, 2000, u"b"_qs)}, 2000, true, 300, {}},
      {"overlapping items extend the reach",
       {word(0, 3000, u"a"_qs), word(1000, 1500, u"b"_qs), word(4000, 5000, u"c"_qs)},
       5000,
       true,
       600,
       {{3150, 3850}}},
      {"unsorted and empty items",
       {word(2000, 3000, u"b"_qs), word(500, 500, u"x"_qs), word(0, 1000, u"a"_qs)},
       3000,
       false,
       600,
       {{1150, 1850}}},
      {"no items", {}, 5000, true, 600, {}},
      {"no duration", twoWords, 0, true, 600, {}},
  };
  // Each side of a gap that touches an item is trimmed by 150 ms, but the end of the media is not.
  // So 1000–2000 gives 1150–1850 and 3000–5000 gives 3150–5000. The minimum is tested against the
  // gap itself: a 390 ms gap passes a 300 ms minimum but leaves only 90 ms, so it is never a cut.
  for (const auto &c : cases) {
    EXPECT_EQ(findSilences(c.items, c.duration, c.edges, c.minimum), c.expected) << c.name;
  }
}

TEST(CutMapping, SourceToOutputTime) {
  const Cuts cuts = {{1000, 2000}, {3000, 3500}};
  EXPECT_EQ(cutTotalMs(cuts), 1500);
  const struct {
    qint64 source, output;
  } times[] = {{0, 0}, {1000, 1000}, {1500, 1000}, {2000, 1000}, {2500, 1500}, {3200, 2000}, {9000, 7500}};
  // A time inside a cut maps to that cut's start on the output side. Later times lose every
  // earlier cut: 3200 becomes 3000 − 1000 = 2000, and 9000 becomes 9000 − 1500 = 7500.
  for (const auto &t : times) EXPECT_EQ(mapTime(t.source, cuts), t.output) << t.source;

  EXPECT_EQ(mapSpan(1200, 1800, cuts), std::nullopt);
  EXPECT_EQ(mapSpan(500, 2500, cuts), std::make_pair(qint64(500), qint64(1500)));

  // cutAt follows the half-open rule: 1000 lies inside the first cut and 2000 does not.
  EXPECT_EQ(cutAt(cuts, 999), std::nullopt);
  EXPECT_EQ(cutAt(cuts, 1000), (Cut{1000, 2000}));
  EXPECT_EQ(cutAt(cuts, 2000), std::nullopt);
  EXPECT_EQ(cutAt(cuts, 3499), (Cut{3000, 3500}));
}

TEST(CutMapping, SegmentsInsideACutDisappear) {
  const Segments cues = {cue(0, 900, u"a"_qs, {u"a"_qs}, u"A"_qs), cue(1100, 1900, u"b"_qs), cue(1500, 2500, u"c"_qs)};
  // Cue b lies wholly inside the cut and is dropped. Cue c, 1500–2500, maps to 1000–1500.
  EXPECT_EQ(mapSegments(cues, {{1000, 2000}}),
            (Segments{cue(0, 900, u"a"_qs, {u"a"_qs}, u"A"_qs), cue(1000, 1500, u"c"_qs)}));
  EXPECT_EQ(mapSegments(cues, {}), cues);
}

TEST(KeptRanges, GapsBetweenCuts) {
  EXPECT_EQ(keptRanges({}, 5000), (QList<KeptRange>{{0, 5000}}));
  EXPECT_EQ(keptRanges({{0, 1000}}, 5000), (QList<KeptRange>{{1000, 5000}}));
  EXPECT_EQ(keptRanges({{1000, 2000}, {4000, 5000}}, 5000), (QList<KeptRange>{{0, 1000}, {2000, 4000}}));
}

TEST(CutMapping, ProjectOutputLength) {
  Project project(u"p"_qs, u"/tmp"_qs, currentTimestamp(), u"vi"_qs);
  project.durationMs = 10000;
  project.cuts = {{1000, 2000}, {3000, 3500}};
  // 10000 ms minus the 1500 ms of cuts gives 8500.
  EXPECT_EQ(project.outputMs(), 8500);
}

}  // namespace
