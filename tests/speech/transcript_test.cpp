/*
 * Checks the word helpers used for timing words within cues. normWord folds a word to lowercase
 * letters and digits, and displayWords splits on any white space. cueWordTimes places the
 * displayed words of a cue on recognised word times. cueAt and activeWordAt look up by time, with
 * an exclusive end.
 */
#include "speech/transcript.h"

#include "cue_fixtures.h"

#include <gtest/gtest.h>

using namespace vexila;

namespace {

TEST(NormWord, LowerCasesAndKeepsOnlyLettersAndDigits) {
  const struct {
    QString in;
    QString out;
  } cases[] = {
      {u"Chào,"_qs, u"chào"_qs},       {u"VIỆT"_qs, u"việt"_qs},   {u"(2024)"_qs, u"2024"_qs}, {u"...!"_qs, u""_qs},
      {u"«Đà-Nẵng»"_qs, u"đànẵng"_qs}, {u"你好。"_qs, u"你好"_qs}, {u"𠀀!"_qs, u"𠀀"_qs},  // a letter outside the basic
                                                                                           // plane survives whole
  };
  // Characters outside the basic plane sit in two UTF-16 units, and the case expects both kept.
  for (const auto &c : cases) EXPECT_EQ(normWord(c.in), c.out) << c.in.toStdString();
}

TEST(DisplayWords, SplitsAtAnyRunOfWhiteSpace) {
  EXPECT_EQ(displayWords(u"  xin \t chào\nbạn  "_qs), (QStringList{u"xin"_qs, u"chào"_qs, u"bạn"_qs}));
  EXPECT_TRUE(displayWords(u"  \n "_qs).isEmpty());
  // A no-break space counts as white space too.
  EXPECT_EQ(displayWords(u"a\u00A0b"_qs), (QStringList{u"a"_qs, u"b"_qs}));
}

struct WordTimesCase {
  const char *name;
  Segment cue;
  Segments words;
  QList<WordTime> expected;
};

TEST(CueWordTimes, AlignsAndSpreads) {
  // Spreading by length + 1: "ab" weighs 3 and "cde" weighs 4 of 7, so the split falls at 1000 × 3
  // / 7 = 428.57, truncated to 428. In the midpoint case, b's midpoint 1100 lies past 1000, so b
  // is unmatched: it starts at a's end, 200, and runs to the cue end. In the last case, both
  // matched starts are 400, so a and the gap word x shrink to empty pairs at 400.
  const WordTimesCase cases[] = {
      {"no display word", cue(0, 1000, u"  "_qs), {word(0, 500, u"a"_qs)}, {}},
      {"no candidates: spread by length + 1 from the cue start",
       cue(0, 1000, u"ab cde"_qs),
       {},
       {{0, 428}, {428, 1000}}},
      {"all matched: starts from the words, ends at the next start",
       cue(0, 1000, u"Xin chào,"_qs),
       {word(100, 300, u"xin"_qs), word(350, 900, u"Chào"_qs)},
       {{100, 350}, {350, 1000}}},
      {"punctuation never matches; it starts at the previous word's end",
       cue(0, 1000, u"xin - chào"_qs),
       {word(0, 200, u"xin"_qs), word(500, 1000, u"chào"_qs)},
       {{0, 200}, {200, 500}, {500, 1000}}},
      {"a word whose midpoint lies outside the cue is no candidate",
       cue(0, 1000, u"a b"_qs),
       {word(100, 200, u"a"_qs), word(900, 1300, u"b"_qs)},
       {{100, 200}, {200, 1000}}},
      {"matched times are limited to the cue", cue(100, 1000, u"a"_qs), {word(0, 300, u"a"_qs)}, {{100, 1000}}},
      {"recognised words missing from the text are skipped",
       cue(0, 1000, u"a c"_qs),
       {word(0, 200, u"a"_qs), word(200, 400, u"b"_qs), word(600, 800, u"c"_qs)},
       {{0, 600}, {600, 1000}}},
      {"two matched words at one millisecond with a gap word between",
       cue(0, 1000, u"a x b"_qs),
       {word(400, 600, u"a"_qs), word(400, 600, u"b"_qs)},
       {{400, 400}, {400, 400}, {400, 1000}}},
  };
  for (const auto &c : cases) EXPECT_EQ(cueWordTimes(c.cue, c.words), c.expected) << c.name;
}

TEST(CueAt, FindsTheFirstCueHoldingTheTime) {
  const Segments cues = {cue(0, 1000, u"a"_qs), cue(1000, 2000, u"b"_qs), cue(3000, 4000, u"c"_qs)};
  const struct {
    qint64 time;
    int index;
  } cases[] = {{-1, -1}, {0, 0}, {999, 0}, {1000, 1}, {2500, -1}, {3999, 2}, {4000, -1}};
  for (const auto &c : cases) EXPECT_EQ(cueAt(cues, c.time), c.index) << c.time;
}

TEST(ActiveWordAt, EndIsExclusive) {
  // The middle pair {400, 400} is empty, so time 400 belongs to the third word.
  const QList<WordTime> times = {{0, 400}, {400, 400}, {400, 900}};
  EXPECT_EQ(activeWordAt(times, 0), 0);
  EXPECT_EQ(activeWordAt(times, 400), 2);  // the empty pair holds no time
  EXPECT_EQ(activeWordAt(times, 900), -1);
  EXPECT_EQ(activeWordAt({}, 10), -1);
}

}  // namespace
