// Times the transcript work that runs over a whole project: normalizing the engine's segments,
// aligning every cue with the recognised words, and writing the SRT. The input is a synthetic
// 30-minute Vietnamese transcript (600 segments, 6 000 words). Prints the median and best of
// several runs and their share of the 50 ms budget each one has.

#include "speech/cuts.h"
#include "speech/normalize.h"
#include "speech/srt.h"
#include "speech/transcript.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

using namespace vexila;

namespace {

constexpr int kSegments = 600;
constexpr int kWordsPerSegment = 10;
constexpr qint64 kSegmentMs = 3000;  // 600 × 3 s = 30 minutes
constexpr int kRuns = 15;
constexpr double kBudgetMs = 50.0;

const char *const kSyllables[] = {"xin", "chào", "các", "bạn,",  "hôm",  "nay",  "chúng", "ta",
                                  "sẽ",  "cùng", "học", "tiếng", "Việt", "nhé.", "ừm",    "thật",
                                  "là",  "vui",  "khi", "được",  "gặp",  "lại",  "mọi",   "người!"};

struct Transcript {
  Segments raw;
  Segments words;
};

// Segments of ten words each, with the engine's habits: slight overlaps, a short segment now
// and then, and a recognised word that the cue text spells differently.
Transcript makeTranscript() {
  Transcript t;
  int syllable = 0;
  for (int s = 0; s < kSegments; ++s) {
    const qint64 start = s * kSegmentMs;
    const qint64 length = s % 25 == 0 ? 600 : kSegmentMs + (s % 3 == 0 ? 120 : -80);
    QStringList text;
    for (int w = 0; w < kWordsPerSegment; ++w) {
      const QString word = QString::fromUtf8(kSyllables[syllable++ % std::size(kSyllables)]);
      const qint64 wordStart = start + w * (kSegmentMs / kWordsPerSegment);
      Segment heard;
      heard.startMs = wordStart;
      heard.endMs = wordStart + kSegmentMs / kWordsPerSegment - 20;
      heard.text = w == 7 ? word + QStringLiteral("x") : word;
      t.words.append(heard);
      text.append(word);
    }
    Segment segment;
    segment.startMs = start;
    segment.endMs = start + length;
    segment.text = QStringLiteral(" ") + text.join(u' ') + QStringLiteral(" ");
    t.raw.append(segment);
  }
  return t;
}

struct Figures {
  double medianMs;
  double bestMs;
};

Figures timeIt(const std::function<void()> &work) {
  std::vector<double> times;
  for (int i = 0; i < kRuns; ++i) {
    const auto begin = std::chrono::steady_clock::now();
    work();
    const auto end = std::chrono::steady_clock::now();
    times.push_back(std::chrono::duration<double, std::milli>(end - begin).count());
  }
  std::sort(times.begin(), times.end());
  return {times[times.size() / 2], times.front()};
}

void report(const char *name, const Figures &f) {
  std::printf("%-40s median %7.2f ms  best %7.2f ms  (%.1f%% of the %.0f ms budget)\n", name, f.medianMs, f.bestMs,
              100.0 * f.medianMs / kBudgetMs, kBudgetMs);
}

}  // namespace

int main() {
  const Transcript t = makeTranscript();
  Segments cues;
  report("normalizeSegments (600 segments)", timeIt([&] { cues = normalizeSegments(t.raw); }));

  qsizetype pairs = 0;
  report("cueWordTimes (every cue, 6000 words)", timeIt([&] {
           pairs = 0;
           for (const Segment &cue : cues) pairs += cueWordTimes(cue, t.words).size();
         }));

  Segments withTranslations = cues;
  for (Segment &cue : withTranslations) cue.translation = QStringLiteral("Hello everyone, today we learn.");
  const Cuts cuts = {{60000, 61500}, {900000, 905000}};
  QString srt;
  report("toSrt (bilingual, after mapSegments)",
         timeIt([&] { srt = toSrt(mapSegments(withTranslations, cuts), true); }));

  std::printf("%lld cues, %lld word times, %lld SRT characters\n", (long long)cues.size(), (long long)pairs,
              (long long)srt.size());
  return 0;
}
