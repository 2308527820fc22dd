/*
 * Checks normalizeSegments, which turns raw recognizer segments into subtitle cues, in two ways: a
 * table of named raw-to-expected cases run in one loop, and a generated input whose result is
 * checked against invariants instead of exact values. The table expects cues that hold only tags
 * or known hallucinated phrases to be dropped, cues to be sorted stably by start, overlaps to be
 * trimmed, and cues under 800 ms to be merged into a neighbour or stretched. The cue and
 * textOfLength fixtures supply the test data.
 */
#include "speech/normalize.h"

#include "cue_fixtures.h"

#include <gtest/gtest.h>

using namespace vexila;

namespace {

// One table row; its name goes into the failure message, because every row runs inside a single
// test and would otherwise be hard to tell apart.
struct NormalizeCase {
  const char *name;
  Segments raw;
  Segments expected;
};

// Two of these joined by a space come to 101 characters, past the 84 the merge cases allow, so the
// overlap row tests trimming without any merge.
const QString kLong50 = textOfLength(50);

// A merged cue is examined again: a and b join as 0 to 700, which is still under 800 ms, so the
// result then joins c across a 4300 ms gap; when c has 82 characters the join would be 3 + 1 + 82
// = 86, so "a b" is stretched to 0 to 800 instead.
TEST(NormalizeSegments, CleansRawSegments) {
  // Worked merge rule from the rows: b at 2100 to 2600 lasts only 500 ms, with a 100 ms gap back
  // and a 300 ms gap forward, so it joins a as 0 to 2600, and equal gaps also go backward. Two
  // 42-character texts plus a space make 85 characters and are refused, while 41 + 1 + 42 = 84 is
  // accepted; a refused cue is stretched to 800 ms, here 2100 to 2900.
  const NormalizeCase cases[] = {
      {"sound tags are dropped, speech after a tag is kept",
       {cue(0, 1000, u"[Âm nhạc]"_qs), cue(1000, 2000, u" (cười) "_qs), cue(2000, 3000, u"♪ la la ♪"_qs),
        cue(3000, 4000, u"*vỗ tay*"_qs), cue(4000, 5000, u"[nhạc] xin chào"_qs),
        cue(5000, 6000, u"(a) xin chào (b)"_qs)},
       {cue(4000, 5000, u"[nhạc] xin chào"_qs)}},
      {"hallucinations are dropped whole, in any case",
       {cue(0, 1000, u"Subtitles by the Amara.org community"_qs),
        cue(1000, 2000, u"xin chào SUBTITLE  BY THE AMARA"_qs), cue(2000, 3000, u"Hãy xem AMARA.ORG"_qs),
        cue(3000, 4000, u"Ghiền Mì Gõ"_qs), cue(4000, 5000, u"Đừng bỏ lỡ, không bỏ lỡ những video hấp dẫn"_qs),
        cue(5000, 6000, u"字幕由某某提供"_qs), cue(6000, 7000, u"请不吝点赞订阅"_qs),
        cue(7000, 8000, u"amaraXorg là lời thật"_qs)},
       {cue(7000, 8000, u"amaraXorg là lời thật"_qs)}},
      {"empty, blank and reversed segments are dropped; text is trimmed",
       {cue(0, 1000, u""_qs), cue(1000, 2000, u" \n "_qs), cue(3000, 2000, u"ngược"_qs), cue(2000, 2000, u"rỗng"_qs),
        cue(4000, 5000, u"  xin chào  "_qs)},
       {cue(4000, 5000, u"xin chào"_qs)}},
      {"sorted by start, equal starts keep their order",
       {cue(5000, 6000, u"c"_qs), cue(0, 1000, u"a"_qs), cue(5000, 7000, u"d"_qs), cue(2000, 3000, u"b"_qs)},
       // c is trimmed to nothing by d, which starts at the same time
       {cue(0, 1000, u"a"_qs), cue(2000, 3000, u"b"_qs), cue(5000, 7000, u"d"_qs)}},
      {"overlaps are trimmed",
       {cue(0, 1000, kLong50), cue(500, 1500, kLong50)},
       {cue(0, 500, kLong50), cue(500, 1500, kLong50)}},
      {"short cue merges backward across the smaller gap",
       {cue(0, 2000, u"a"_qs), cue(2100, 2600, u"b"_qs), cue(2900, 5000, u"c"_qs)},
       {cue(0, 2600, u"a b"_qs), cue(2900, 5000, u"c"_qs)}},
      {"equal gaps merge backward",
       {cue(0, 2000, u"a"_qs), cue(2200, 2700, u"b"_qs), cue(2900, 5000, u"c"_qs)},
       {cue(0, 2700, u"a b"_qs), cue(2900, 5000, u"c"_qs)}},
      {"short cue merges forward across the smaller gap",
       {cue(0, 2000, u"a"_qs), cue(2300, 2800, u"b"_qs), cue(2900, 5000, u"c"_qs)},
       {cue(0, 2000, u"a"_qs), cue(2300, 5000, u"b c"_qs)}},
      {"a merge past 84 characters is refused; the cue stretches to the next start",
       {cue(0, 2000, textOfLength(42)), cue(2100, 2600, textOfLength(42, u'b')),
        cue(2900, 5000, textOfLength(42, u'c'))},
       {cue(0, 2000, textOfLength(42)), cue(2100, 2900, textOfLength(42, u'b')),
        cue(2900, 5000, textOfLength(42, u'c'))}},
      {"joined text of exactly 84 characters merges",
       {cue(0, 2000, textOfLength(41)), cue(2100, 2600, textOfLength(42, u'b'))},
       {cue(0, 2600, textOfLength(41) + u' ' + textOfLength(42, u'b'))}},
      {"a refused merge stretches to 800 ms when the next cue is far",
       {cue(0, 2000, textOfLength(42)), cue(2100, 2600, textOfLength(42, u'b')),
        cue(4000, 5000, textOfLength(42, u'c'))},
       {cue(0, 2000, textOfLength(42)), cue(2100, 2900, textOfLength(42, u'b')),
        cue(4000, 5000, textOfLength(42, u'c'))}},
      {"a merged short cue is examined again",
       {cue(0, 300, u"a"_qs), cue(400, 700, u"b"_qs), cue(5000, 6000, u"c"_qs)},
       {cue(0, 6000, u"a b c"_qs)}},
      {"a merged short cue that cannot merge again is stretched",
       {cue(0, 300, u"a"_qs), cue(400, 700, u"b"_qs), cue(5000, 6000, textOfLength(82))},
       {cue(0, 800, u"a b"_qs), cue(5000, 6000, textOfLength(82))}},
      {"a single short segment becomes 800 ms", {cue(100, 400, u"a"_qs)}, {cue(100, 900, u"a"_qs)}},
  };
  // EXPECT instead of ASSERT lets every row run and report, even after an earlier row fails.
  for (const auto &c : cases) EXPECT_EQ(normalizeSegments(c.raw), c.expected) << c.name;
}

TEST(NormalizeSegments, ResultNeverOverlapsAndKeepsMinimumLengths) {
  Segments raw;
  // Starts step by 7919 modulo 60000, scattering 200 cues over one minute out of order, and
  // lengths run from 100 to 1599 ms, so the input holds many overlaps and many short cues.
  for (int i = 0; i < 200; ++i) {
    const int start = (i * 7919) % 60000;
    raw.append(cue(start, start + 100 + (i * 37) % 1500, QString::number(i)));
  }
  const Segments cues = normalizeSegments(raw);
  ASSERT_FALSE(cues.isEmpty());
  for (qsizetype i = 0; i < cues.size(); ++i) {
    EXPECT_LT(cues[i].startMs, cues[i].endMs);
    if (i + 1 < cues.size()) {
      EXPECT_LE(cues[i].endMs, cues[i + 1].startMs);
      // A cue may stay under 800 ms only when it was stretched up to the start of the cue that
      // follows it.
      EXPECT_TRUE(cues[i].endMs - cues[i].startMs >= 800 || cues[i].endMs == cues[i + 1].startMs);
    }
  }
  // The last cue has no following start to stop it, so it must reach the full 800 ms.
  EXPECT_GE(cues.last().endMs - cues.last().startMs, 800);
}

}  // namespace
