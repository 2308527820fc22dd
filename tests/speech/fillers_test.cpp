/*
 * Tests the filler-word helpers on Vietnamese and English text. isFiller judges one token, and
 * stripFillers repairs a sentence after removal. removeFillers applies that repair to cues and
 * drops the ones left empty. fillerCuts gives the time ranges of filler words, and countFillers
 * tallies them.
 */
#include "speech/fillers.h"

#include "cue_fixtures.h"

#include <gtest/gtest.h>

using namespace vexila;

namespace {

TEST(Fillers, RecognisedInAnyCaseAndNormalizationForm) {
  EXPECT_TRUE(isFiller(u"Ừm,"_qs));
  // Trailing punctuation and letter case are ignored.
  EXPECT_TRUE(isFiller(u"UH..."_qs));
  // ừ written as u + combining horn + combining grave
  EXPECT_TRUE(isFiller(QString::fromUtf8("u\xCC\x9B\xCC\x80")));
  // A drawn-out form is not a filler.
  EXPECT_FALSE(isFiller(u"ừmmm"_qs));
  EXPECT_FALSE(isFiller(u"..."_qs));
}

TEST(StripFillers, RepairsSentences) {
  const struct {
    QString in, out;
  } cases[] = {
      {u"Ừm, xin chào"_qs, u"Xin chào"_qs},
      {u"xin chào, ừm."_qs, u"xin chào."_qs},
      {u"Chào bạn. Ờ, hôm nay"_qs, u"Chào bạn. Hôm nay"_qs},
      {u"Chào bạn. ờ hôm nay"_qs, u"Chào bạn. hôm nay"_qs},
      {u"vâng ừm thì"_qs, u"vâng thì"_qs},
      {u"đi đâu; uh?"_qs, u"đi đâu?"_qs},
      {u"Ừm ờ"_qs, u""_qs},
      {u"không  có   gì"_qs, u"không  có   gì"_qs},  // nothing to strip: left exactly as it was
  };
  // In these cases the punctuation before a removed filler goes while the closing mark stays, as
  // "đi đâu; uh?" becomes "đi đâu?". The next word is capitalised in the first and third cases but
  // not in the fourth.
  for (const auto &c : cases) EXPECT_EQ(stripFillers(c.in), c.out) << c.in.toStdString();
}

TEST(RemoveFillers, DropsEmptiedCuesAndKeepsTheRest) {
  const Segments cues = {cue(0, 1000, u"Ừm, xin chào"_qs, {u"chào"_qs}, u"Hi"_qs), cue(1000, 1500, u"ờ"_qs),
                         cue(1500, 3000, u"bạn khỏe không"_qs)};
  const Segments out = removeFillers(cues);
  EXPECT_EQ(out, (Segments{cue(0, 1000, u"Xin chào"_qs, {u"chào"_qs}, u"Hi"_qs), cues[2]}));
  // The untouched cue's text shares its data with the input.
  EXPECT_EQ(out[1].text.constData(), cues[2].text.constData());
  EXPECT_EQ(removeFillers({cues[2]}), Segments{cues[2]});
}

TEST(FillerCutsAndCounts, FromWordsAndCues) {
  const Segments words = {word(0, 300, u"ừm"_qs), word(300, 800, u"xin"_qs), word(800, 1000, u"Uh,"_qs)};
  // Cuts come from the word segments whose text is a filler, here the first and third.
  EXPECT_EQ(fillerCuts(words), (Cuts{{0, 300}, {800, 1000}}));
  const Segments cues = {cue(0, 1000, u"ờ xin, Ừm chào"_qs), cue(1000, 2000, u"ừm… uh ờ"_qs)};
  // ờ and ừm are equally frequent: they keep the order in which they were first met
  const QList<std::pair<QString, int>> firstMet = {{u"ờ"_qs, 2}, {u"ừm"_qs, 2}, {u"uh"_qs, 1}};
  // Counts are case-folded: "Ừm" and "ừm…" both count as ừm, and the list runs from most to
  // fewest.
  EXPECT_EQ(countFillers(cues), firstMet);
  // Text without fillers gives an empty tally.
  EXPECT_TRUE(countFillers({cue(0, 1, u"xin chào"_qs)}).isEmpty());
}

}  // namespace
