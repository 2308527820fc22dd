/*
 * Tests the pure cue-editing functions. Each one takes a Segments list and returns a new list,
 * leaving the input as it was. The cases cover word splitting, splitting and merging cues, editing
 * text and times, keywords, and find-and-replace. Several checks use sharesText to confirm that
 * cues which were not edited keep the same QString buffer, so an edit copies only what it changes.
 */
#include "speech/cue_edits.h"

#include "cue_fixtures.h"

#include <gtest/gtest.h>

using namespace vexila;

namespace {

// True when both lists hold the same cue data without a copy of the texts.
bool sharesText(const Segment &a, const Segment &b) { return a.text.constData() == b.text.constData(); }

TEST(SplitUnits, HanCharactersTokensAndTrailingPunctuation) {
  const struct {
    QString text;
    QList<Unit> units;
  } cases[] = {
      {u"你好吗"_qs, {{0, u"你"_qs}, {1, u"好"_qs}, {2, u"吗"_qs}}},
      {u"xin chào, bạn"_qs, {{0, u"xin"_qs}, {4, u"chào,"_qs}, {10, u"bạn"_qs}}},
      {u"你好，世界"_qs, {{0, u"你"_qs}, {1, u"好，"_qs}, {3, u"世"_qs}, {4, u"界"_qs}}},
      {u"- xin -- chào"_qs, {{0, u"-"_qs}, {2, u"xin--"_qs}, {9, u"chào"_qs}}},
      {u"ok你"_qs, {{0, u"ok"_qs}, {2, u"你"_qs}}},
      {u"  "_qs, {}},
  };
  // Offsets are UTF-16 positions: in "- xin -- chào", "chào" begins at 9. Punctuation joins the
  // unit before it ("好，", "xin--"), a leading dash stands alone, and a Han character starts a new
  // unit even with no space.
  for (const auto &c : cases) EXPECT_EQ(splitUnits(c.text), c.units) << c.text.toStdString();
}

TEST(SplitAtUnit, SplitsBeforeTheUnit) {
  const Segments words = {word(0, 400, u"xin"_qs), word(500, 900, u"chào"_qs), word(1200, 1800, u"bạn"_qs)};
  const Segments spoken = {cue(0, 2000, u"xin chào bạn"_qs)};
  const Segments han = {cue(0, 900, u"你好吗"_qs)};
  const struct {
    const char *name;
    Segments cues;
    qsizetype unit;
    Segments expected;
  } cases[] = {
      {"unit 0 changes nothing", spoken, 0, spoken},
      {"past the last unit changes nothing", spoken, 3, spoken},
      {"at the recognised start of the word", spoken, 2, {cue(0, 1200, u"xin chào"_qs), cue(1200, 2000, u"bạn"_qs)}},
      {"between Han characters by text length", han, 1, {cue(0, 300, u"你"_qs), cue(300, 900, u"好吗"_qs)}},
  };
  // Unit 2 is "bạn", whose word starts at 1200, so the split falls there. The Han text has no word
  // timing, so 1 of its 3 characters over 900 ms gives 300.
  for (const auto &c : cases) EXPECT_EQ(splitAtUnit(c.cues, 0, c.unit, words), c.expected) << c.name;
}

TEST(SplitAt, TimesTextsKeywordsAndTranslation) {
  const Segment full = cue(0, 1000, u"xin chào bạn"_qs, {u"xin"_qs, u"bạn"_qs}, u"Hello"_qs);
  const struct {
    const char *name;
    qsizetype offset;
    std::optional<qint64> time;
    Segments expected;
  } cases[] = {
      {"proportional without a time",
       8,
       std::nullopt,
       {cue(0, 727, u"xin chào"_qs, {u"xin"_qs}, u"Hello"_qs), cue(727, 1000, u"bạn"_qs, {u"bạn"_qs})}},
      {"a time 150 ms after the start is ignored",
       8,
       150,
       {cue(0, 727, u"xin chào"_qs, {u"xin"_qs}, u"Hello"_qs), cue(727, 1000, u"bạn"_qs, {u"bạn"_qs})}},
      {"a time 200 ms before the end is ignored",
       8,
       800,
       {cue(0, 727, u"xin chào"_qs, {u"xin"_qs}, u"Hello"_qs), cue(727, 1000, u"bạn"_qs, {u"bạn"_qs})}},
      {"a time well inside is used",
       8,
       700,
       {cue(0, 700, u"xin chào"_qs, {u"xin"_qs}, u"Hello"_qs), cue(700, 1000, u"bạn"_qs, {u"bạn"_qs})}},
      {"an empty side changes nothing", 0, std::nullopt, {full}},
      {"an offset past the end changes nothing", 13, std::nullopt, {full}},
  };
  // Offset 8 leaves "xin chào" (8 characters) and the trimmed "bạn" (3). Their proportional split
  // is 1000 × 8/11 = 727. A given time is used only when it is far enough from both ends. Each
  // keyword goes with the side whose text contains it, and the translation stays on the first cue.
  for (const auto &c : cases) EXPECT_EQ(splitAt({full}, 0, c.offset, c.time), c.expected) << c.name;
}

TEST(MergeWithNext, JoinsTextsKeywordsAndTranslations) {
  const Segments cues = {cue(0, 1000, u"xin chào"_qs, {u"xin"_qs, u"chào"_qs}, u"Hello"_qs),
                         cue(1200, 2000, u"bạn nhé"_qs, {u"chào"_qs, u"bạn"_qs}, u"friend"_qs),
                         cue(2000, 3000, u"cuối"_qs, {}, u""_qs), cue(3000, 4000, u"hết"_qs, {}, u" "_qs)};
  // The merged cue runs from the first start to the second end and spans the 1000–1200 gap. Texts
  // and translations are joined with a space, and keywords are merged without duplicates.
  EXPECT_EQ(mergeWithNext(cues, 0).first(),
            cue(0, 2000, u"xin chào bạn nhé"_qs, {u"xin"_qs, u"chào"_qs, u"bạn"_qs}, u"Hello friend"_qs));
  EXPECT_EQ(mergeWithNext(cues, 1)[1], cue(1200, 3000, u"bạn nhé cuối"_qs, {u"chào"_qs, u"bạn"_qs}, u"friend"_qs));
  // Empty and blank translations disappear, so the merged cue has none.
  EXPECT_EQ(mergeWithNext(cues, 2)[2], cue(2000, 4000, u"cuối hết"_qs));
  EXPECT_EQ(mergeWithNext(cues, 1).size(), 3);
  // The last index has no next cue, and an index past the end is out of range, so both return the
  // list unchanged.
  EXPECT_EQ(mergeWithNext(cues, 3), cues);
  EXPECT_EQ(mergeWithNext(cues, 9), cues);
}

TEST(RemoveAndSetText, KeepOnlyWhatStillApplies) {
  const Segments cues = {cue(0, 1000, u"xin chào"_qs, {u"xin"_qs, u"chào"_qs}), cue(1000, 2000, u"bạn"_qs)};
  EXPECT_EQ(removeAt(cues, 0), (Segments{cues[1]}));
  EXPECT_EQ(removeAt(cues, 2), cues);
  // The new text is trimmed. Only keywords still present are kept: "chào" matches "Chào"
  // regardless of case, and "xin" is dropped.
  EXPECT_EQ(setText(cues, 0, u"  Chào các bạn "_qs)[0], cue(0, 1000, u"Chào các bạn"_qs, {u"chào"_qs}));
  const Segments same = setText(cues, 0, u"xin chào "_qs);
  // A text equal to the current one after trimming keeps the original buffer.
  EXPECT_TRUE(sharesText(same[0], cues[0]));
  const Segments edited = setText(cues, 0, u"khác"_qs);
  EXPECT_TRUE(sharesText(edited[1], cues[1]));
  EXPECT_EQ(cues[0].text, u"xin chào"_qs);  // the given list is untouched
}

TEST(SetTimes, StaysBetweenNeighboursAndAtLeast200Ms) {
  const Segments cues = {cue(0, 1000, u"a"_qs), cue(2000, 3000, u"b"_qs), cue(4000, 5000, u"c"_qs)};
  const struct {
    const char *name;
    qsizetype index;
    qint64 start, end, duration;
    int wantStart, wantEnd;
  } cases[] = {
      {"start before the previous end", 1, 500, 3000, 6000, 1000, 3000},
      {"end past the next start", 1, 2000, 4500, 6000, 2000, 4000},
      {"start pushed against the next cue keeps 200 ms", 1, 3900, 3000, 6000, 3800, 4000},
      {"end before the start keeps 200 ms", 1, 2000, 1500, 6000, 2000, 2200},
      {"the last cue is bounded by the duration", 2, 4000, 9000, 6000, 4000, 6000},
      {"the first cue cannot start before 0", 0, -100, 1000, 6000, 0, 1000},
      {"the last cue past a too-short duration", 2, 4000, 5000, 4100, 3900, 4100},
  };
  // Start and end are held between the previous cue's end and the next cue's start (or the
  // duration), and never below 0. At least 200 ms is kept: a start of 3900 before a next start of
  // 4000 becomes 3800–4000.
  for (const auto &c : cases) {
    const Segment moved = setTimes(cues, c.index, c.start, c.end, c.duration)[c.index];
    EXPECT_EQ(moved.startMs, c.wantStart) << c.name;
    EXPECT_EQ(moved.endMs, c.wantEnd) << c.name;
    EXPECT_EQ(moved.text, cues[c.index].text) << c.name;
  }
}

TEST(SetTimes, CrossedNeighboursDoNotFail) {
  const Segments cues = {cue(0, 3000, u"a"_qs), cue(2000, 2500, u"b"_qs), cue(2800, 4000, u"c"_qs)};
  // The neighbours overlap, with the previous cue ending at 3000 after the next starts at 2800.
  // The previous end wins and 200 ms is still added, which gives 3000–3200.
  const Segment moved = setTimes(cues, 1, 2000, 2500, 5000)[1];
  EXPECT_EQ(moved.startMs, 3000);
  EXPECT_EQ(moved.endMs, 3200);
  EXPECT_EQ(setTimes(cues, 5, 0, 1, 5000), cues);
}

TEST(ToggleKeyword, AddsAndRemovesTheNormalizedWord) {
  const Segments cues = {cue(0, 1000, u"Chào bạn"_qs)};
  // "Bạn," is lowercased and stripped of punctuation. Toggling "BẠN" removes the same keyword, and
  // text made only of punctuation changes nothing.
  const Segments added = toggleKeyword(cues, 0, u"Bạn,"_qs);
  EXPECT_EQ(added[0].keywords, QStringList{u"bạn"_qs});
  EXPECT_TRUE(toggleKeyword(added, 0, u"BẠN"_qs)[0].keywords.isEmpty());
  EXPECT_EQ(toggleKeyword(cues, 0, u"..."_qs), cues);
}

TEST(ReplaceWords, WholeWordsCaseOfTheMatch) {
  const struct {
    const char *name;
    QString text, find, replacement, expected;
    int count;
  } cases[] = {
      {"hai is not ai; a capital Ai gives AI", u"Ai biết hai người ai"_qs, u"ai"_qs, u"AI"_qs,
       u"AI biết hai người AI"_qs, 2},
      {"only the first letter follows the match", u"Việt Nam"_qs, u"việt nam"_qs, u"việt nam"_qs, u"Việt nam"_qs, 1},
      {"the find is trimmed and taken literally", u"giá 1.5 và 105"_qs, u" 1.5 "_qs, u"1,5"_qs, u"giá 1,5 và 105"_qs,
       1},
      {"an empty replacement removes the word", u"Ờ xin chào"_qs, u"ờ"_qs, u""_qs, u" xin chào"_qs, 1},
      {"next to punctuation still matches", u"(ai), ai!"_qs, u"ai"_qs, u"bạn"_qs, u"(bạn), bạn!"_qs, 2},
  };
  // Matches are whole words and ignore case. When the match starts with a capital letter, the
  // replacement's first letter is made upper case, and otherwise the replacement is used as given.
  // So "Ai" → "AI" and "Việt Nam" → "Việt nam".
  for (const auto &c : cases) {
    const auto [cues, count] = replaceWords({cue(0, 1000, c.text)}, c.find, c.replacement);
    EXPECT_EQ(cues[0].text, c.expected) << c.name;
    EXPECT_EQ(count, c.count) << c.name;
  }
}

TEST(ReplaceWords, KeywordsAndSharing) {
  const Segments cues = {cue(0, 1000, u"ai biết"_qs, {u"ai"_qs, u"biết"_qs}), cue(1000, 2000, u"không"_qs)};
  const auto [out, count] = replaceWords(cues, u"biết"_qs, u"hiểu"_qs);
  EXPECT_EQ(count, 1);
  // "biết" no longer appears in the text, so it leaves the keywords. The untouched second cue
  // keeps its buffer.
  EXPECT_EQ(out[0].keywords, QStringList{u"ai"_qs});
  EXPECT_TRUE(sharesText(out[1], cues[1]));
  EXPECT_EQ(replaceWords(cues, u"  "_qs, u"x"_qs), std::make_pair(cues, 0));
}

TEST(ApplyDictionary, EntriesApplyInOrder) {
  const Segments cues = {cue(0, 1000, u"Sai Gon, SAI GON và sai gon"_qs)};
  EXPECT_EQ(applyDictionary(cues, {{u"sai gon"_qs, u"Sài Gòn"_qs}})[0].text, u"Sài Gòn, Sài Gòn và Sài Gòn"_qs);
  // Entries run in order over the output of the previous one. "sai" → "đúng" first gives "Đúng
  // Gon, Đúng GON và đúng gon", and "đúng gon" → "x" then gives "X, X và x".
  EXPECT_EQ(applyDictionary(cues, {{u"sai"_qs, u"đúng"_qs}, {u"đúng gon"_qs, u"x"_qs}})[0].text, u"X, X và x"_qs);
  EXPECT_EQ(applyDictionary(cues, {}), cues);
}

TEST(CountMatches, WholeWordsOverAllCues) {
  const Segments cues = {cue(0, 1000, u"Ai hai ai"_qs), cue(1000, 2000, u"AI?"_qs)};
  // "Ai", "ai" and "AI?" count, while "hai" does not. A blank or partial-word search counts 0.
  EXPECT_EQ(countMatches(cues, u"ai"_qs), 3);
  EXPECT_EQ(countMatches(cues, u" "_qs), 0);
  EXPECT_EQ(countMatches(cues, u"ha"_qs), 0);
}

}  // namespace
