/*
 * Checks Timeline, which turns cues, recognised word times, a hook length and an optional bar
 * function into a FrameState for any millisecond (stateAt) and into intervals of unchanging state
 * (frames). States read {cue, word, progress, hook, bar}: -1 means no cue, word or hook, and -2
 * means no bar. Animation advances in six 40 ms steps. Karaoke picks the word being spoken, or the
 * last one started. frames starts a new record wherever any field changes.
 */
#include "subtitles/timeline.h"

#include <gtest/gtest.h>

using namespace vexila;

namespace {

// Builds a time line without word times or karaoke. The arguments run: cues, words, karaoke,
// animate, hook length, duration.
Timeline plain(Segments cues, qint64 duration, qint64 hookMs = 0, bool animate = false) {
  return Timeline(std::move(cues), {}, false, animate, hookMs, duration);
}

}  // namespace

TEST(Timeline, EndOfACueIsOutsideIt) {
  // Cues are half-open: the start belongs to the cue and the end does not.
  const Timeline timeline = plain({Segment{1000, 2000, "a"}}, 5000);
  EXPECT_EQ(timeline.stateAt(1000).cue, 0);
  EXPECT_EQ(timeline.stateAt(1999).cue, 0);
  EXPECT_EQ(timeline.stateAt(2000).cue, -1);
  EXPECT_EQ(timeline.stateAt(999).cue, -1);
}

TEST(Timeline, WithoutAnimationEverythingIsSettled) {
  // Without animation, progress and hook are 1 at once. With no bar function the bar is -2, and
  // without karaoke the word is -1.
  const Timeline timeline = plain({Segment{0, 2000, "a"}}, 5000, 3000);
  const FrameState state = timeline.stateAt(10);
  EXPECT_EQ(state.progress, 1);
  EXPECT_EQ(state.hook, 1);
  EXPECT_EQ(state.bar, -2);
  EXPECT_EQ(state.word, -1);
}

TEST(Timeline, AnimationMovesInFortyMillisecondSteps) {
  const Timeline timeline = plain({Segment{1000, 3000, "a"}}, 5000, 0, true);
  struct Case {
    qint64 ms;
    double progress;
  };
  // Progress is the number of whole 40 ms steps since the start, over 6, held at 1: 1079 is step 1
  // (1/6), and from 1240 on it stays 1.
  const Case cases[] = {{1000, 0},       {1039, 0},       {1040, 1.0 / 6}, {1079, 1.0 / 6}, {1080, 2.0 / 6},
                        {1120, 3.0 / 6}, {1239, 5.0 / 6}, {1240, 1},       {2500, 1}};
  for (const Case &c : cases) EXPECT_DOUBLE_EQ(timeline.stateAt(c.ms).progress, c.progress) << c.ms;
  // Passing true asks for the settled state, so progress is 1 even at the cue's first millisecond.
  EXPECT_EQ(timeline.stateAt(1000, true).progress, 1);
}

TEST(Timeline, HookShowsUntilItsEndAndAnimatesFromZero) {
  const Timeline timeline = plain({}, 10000, 3000, true);
  // The hook covers 0 to hookMs and animates like a cue, so 80 ms is step 2 (2/6). A hook length
  // of 0 means no hook at all.
  EXPECT_EQ(timeline.stateAt(0).hook, 0);
  EXPECT_DOUBLE_EQ(timeline.stateAt(80).hook, 2.0 / 6);
  EXPECT_EQ(timeline.stateAt(2999).hook, 1);
  EXPECT_EQ(timeline.stateAt(3000).hook, -1);
  EXPECT_EQ(timeline.stateAt(10, true).hook, 1);
  EXPECT_EQ(plain({}, 10000, 0).stateAt(0).hook, -1);
}

TEST(Timeline, KaraokeWordFollowsTheRecognisedWords) {
  const Segments words = {Segment{1000, 1400, "xin"}, Segment{1500, 1900, "chào"}, Segment{2000, 2500, "bạn"}};
  const Timeline timeline({Segment{1000, 3000, "Xin chào bạn"}}, words, true, false, 0, 5000);
  // Each time lies inside one word's interval, so 1600 picks "chào".
  EXPECT_EQ(timeline.stateAt(1000).word, 0);
  EXPECT_EQ(timeline.stateAt(1600).word, 1);
  EXPECT_EQ(timeline.stateAt(2100).word, 2);
  const Timeline off({Segment{1000, 3000, "Xin chào bạn"}}, words, false, false, 0, 5000);
  EXPECT_EQ(off.stateAt(1600).word, -1);
}

TEST(Timeline, KaraokeWordTimesAreTheSameWhetherFoundByBisectionBorrowedOrSearched) {
  // Words in time order are found by bisection; a word out of order makes the time line look
  // at every word; a previous time line lends the times of the cues it had.
  Segments words;
  for (int i = 0; i < 12; ++i) words.append(Segment{1000 + 500 * i, 1400 + 500 * i, QString("w%1").arg(i)});
  // The second cue contains "x", which is in no word list, and the third skips w9, so matching has
  // gaps to handle.
  const Segments cues = {Segment{1000, 3000, "w0 w1 w2 w3"}, Segment{3000, 5000, "w4 w5 x w7"},
                         Segment{5000, 7000, "w8 w10"}};
  Segments shuffled = words;
  std::swap(shuffled[3], shuffled[9]);
  const Timeline ordered(cues, words, true, false, 0, 8000);
  const Timeline unordered(cues, shuffled, true, false, 0, 8000);
  Segments edited = cues;
  edited[1].text = "w4 w5 w6 w7";
  const Timeline fresh(edited, words, true, false, 0, 8000);
  // edited changes only cue 1's text. The borrowed line, given ordered as its previous time line,
  // must still give the same states as fresh.
  const Timeline borrowed(edited, words, true, false, 0, 8000, {}, &ordered);
  // States are compared every 50 ms across all three cues, and the frame lists must agree too.
  for (qint64 ms = 900; ms < 7100; ms += 50) {
    EXPECT_EQ(ordered.stateAt(ms), unordered.stateAt(ms)) << ms;
    EXPECT_EQ(borrowed.stateAt(ms), fresh.stateAt(ms)) << ms;
  }
  EXPECT_EQ(borrowed.frames(), fresh.frames());
}

TEST(Timeline, FramesGiveOneRecordPerCueAndNoneForSilence) {
  // With no bar and no hook, the silence around cues gives no records.
  const Timeline timeline = plain({Segment{1000, 2000, "a"}, Segment{3000, 4000, "b"}}, 5000);
  const std::vector<TimelineFrame> frames = timeline.frames();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0], (TimelineFrame{1000, 2000, {0, -1, 1, -1, -2}}));
  EXPECT_EQ(frames[1], (TimelineFrame{3000, 4000, {1, -1, 1, -1, -2}}));
}

TEST(Timeline, TouchingCuesStaySeparateRecords) {
  const std::vector<TimelineFrame> frames = plain({Segment{1000, 2000, "a"}, Segment{2000, 3000, "b"}}, 5000).frames();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].endMs, 2000);
  EXPECT_EQ(frames[1].startMs, 2000);
}

TEST(Timeline, AnimatedCueHasSevenSteps) {
  // Six animation steps of 40 ms (progress 0 to 5/6), then one settled record from 1240 to the
  // cue's end.
  const std::vector<TimelineFrame> frames = plain({Segment{1000, 2000, "a"}}, 5000, 0, true).frames();
  ASSERT_EQ(frames.size(), 7u);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(frames[i].startMs, 1000 + 40 * i);
    EXPECT_DOUBLE_EQ(frames[i].state.progress, i / 6.0);
  }
  EXPECT_EQ(frames[6].startMs, 1240);
  EXPECT_EQ(frames[6].endMs, 2000);
}

TEST(Timeline, KaraokeAddsOneRecordPerWordStart) {
  const Segments words = {Segment{1000, 1400, "xin"}, Segment{1500, 1900, "chào"}};
  // A new record starts at each word's start.
  const Timeline timeline({Segment{1000, 3000, "xin chào"}}, words, true, false, 0, 5000);
  const std::vector<TimelineFrame> frames = timeline.frames();
  ASSERT_EQ(frames.size(), 2u);
  // A word stays coloured in the gap before the next word starts.
  EXPECT_EQ(frames[0], (TimelineFrame{1000, 1500, {0, 0, 1, -1, -2}}));
  EXPECT_EQ(frames[1], (TimelineFrame{1500, 3000, {0, 1, 1, -1, -2}}));
}

TEST(Timeline, WithABarFramesCoverTheWholeVideo) {
  const qint64 duration = 10000;
  const Timeline timeline({Segment{2000, 3000, "a"}}, {}, false, false, 0, duration,
                          [&](qint64 ms) { return int(std::clamp<qint64>(ms * 80 / duration, 0, 80)); });
  const std::vector<TimelineFrame> frames = timeline.frames();
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames.front().startMs, 0);
  EXPECT_EQ(frames.back().endMs, duration);
  // Records tile the whole duration without gaps, and each differs in state from the one before
  // it.
  for (size_t i = 1; i < frames.size(); ++i) {
    EXPECT_EQ(frames[i].startMs, frames[i - 1].endMs);
    EXPECT_NE(frames[i].state, frames[i - 1].state);
  }
  EXPECT_GE(frames.size(), 80u);  // every bar step, split where the cue starts
}
