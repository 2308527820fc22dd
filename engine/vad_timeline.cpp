/*
 * Builds the speech-only audio that recognition runs on and maps recognised times back to the
 * original audio. join_speech copies each detected region into one buffer, adding up to 0.1 s of
 * the audio after every region except the last and then 0.1 s of zeros. It records a sorted table
 * of (processed cs, original cs) points and the speech bounds of each piece. map_to_original moves
 * segment times through the table by linear interpolation, and token times through the pieces.
 * build_speech_timeline works only when vad.h is present; otherwise it throws.
 */
#include "vad_timeline.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "decoding.h"

#if __has_include("vad.h")
#include "vad.h"
#define MVW_HAVE_VAD 1
#endif

namespace mvw {

namespace {

constexpr int64_t kOverlapSamples = 1600;  // 0.1 s of audio kept after each piece
constexpr int64_t kSilenceSamples = 1600;  // 0.1 s of silence between pieces

// Centiseconds at 160 samples each, rounded to nearest: 1600 samples give 10 cs, 1680 give 10.5,
// which becomes 11.
int64_t cs_of(int64_t samples) { return static_cast<int64_t>(std::lround(samples / 160.0)); }

// Needs pts sorted by first with no repeated first, which join_speech guarantees. Times outside
// the table clamp to its ends. With (0,100),(50,200), t = 25 gives 100 + 25 * 100 / 50 = 150,
// using integer division.
int64_t interpolate(const std::vector<std::pair<int64_t, int64_t>>& pts, int64_t t) {
    if (pts.empty()) return t;
    if (t <= pts.front().first) return pts.front().second;
    if (t >= pts.back().first) return pts.back().second;
    const auto upper = std::lower_bound(pts.begin(), pts.end(), std::make_pair(t, INT64_MIN));
    if (upper->first == t) return upper->second;
    const auto lower = upper - 1;
    return lower->second + (t - lower->first) * (upper->second - lower->second) / (upper->first - lower->first);
}

// Token times: linear inside a piece; in a gap, the nearer piece edge.
int64_t map_token_time(const SpeechTimeline& tl, int64_t t) {
    const auto& ps = tl.pieces;
    if (ps.empty()) return t;
    if (t <= ps.front().proc_t0) return ps.front().orig_t0;
    for (size_t i = 0; i < ps.size(); ++i) {
        const auto& p = ps[i];
        // A time in the overlap or silence after a piece falls between pieces. With piece A at
        // proc 0..50 (orig 100..150) and the next piece at proc 60 (orig 300), mid is 55, so t =
        // 54 maps to 150 and t = 57 maps to 300. Times after the last piece map to its original
        // end.
        if (t >= p.proc_t0 && t <= p.proc_t1) {
            if (p.proc_t1 == p.proc_t0) return p.orig_t0;
            return p.orig_t0 + (t - p.proc_t0) * (p.orig_t1 - p.orig_t0) / (p.proc_t1 - p.proc_t0);
        }
        if (i + 1 < ps.size() && t > p.proc_t1 && t < ps[i + 1].proc_t0) {
            const int64_t mid = (p.proc_t1 + ps[i + 1].proc_t0) / 2;
            return t <= mid ? p.orig_t1 : ps[i + 1].orig_t0;
        }
    }
    return ps.back().orig_t1;
}

}  // namespace

SpeechTimeline join_speech(const float* samples, int64_t n, const std::vector<SampleRange>& regions) {
    SpeechTimeline tl;
    std::vector<std::pair<int64_t, int64_t>> pts;
    int64_t offset = 0;
    for (size_t k = 0; k < regions.size(); ++k) {
        const int64_t seg_t0 = cs_of(regions[k].start), seg_t1 = cs_of(regions[k].end);
        // Bounds come back from the rounded centiseconds, so every piece starts on a centisecond
        // boundary; both are kept at or below n - 1.
        const int64_t s = std::min(seg_t0 * 160, n - 1), e = std::min(seg_t1 * 160, n - 1);
        const int64_t length = e - s;
        const bool last = k + 1 == regions.size();
        // The last piece copies only its speech. A region that is empty or starts at n - 1 gives
        // copy <= 0 and is skipped.
        const int64_t copy = last ? length : std::min(length + kOverlapSamples, n - 1 - s);
        if (copy <= 0) continue;
        pts.emplace_back(cs_of(offset), seg_t0);
        pts.emplace_back(cs_of(offset + length), seg_t1);
        tl.pieces.push_back({cs_of(offset), cs_of(offset + length), seg_t0, seg_t1});
        tl.samples.insert(tl.samples.end(), samples + s, samples + s + copy);
        offset += copy;
        if (!last) {
            // The overlap maps flat to the region's end, and the silence stretches across the
            // original gap up to the next region's start.
            pts.emplace_back(cs_of(offset), seg_t1);
            pts.emplace_back(cs_of(offset + kSilenceSamples), cs_of(regions[k + 1].start));
            tl.samples.insert(tl.samples.end(), static_cast<size_t>(kSilenceSamples), 0.0f);
            offset += kSilenceSamples;
        }
    }
    // Rounding can give two points the same processed cs. Keeping only the first one keeps
    // interpolate from dividing by zero.
    std::stable_sort(pts.begin(), pts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& p : pts)
        if (tl.points.empty() || tl.points.back().first != p.first) tl.points.push_back(p);
    return tl;
}

SpeechTimeline build_speech_timeline(const std::string& vad_path, const float* samples, int64_t n_samples,
                                     const TranscribeOptions& options, ThreadPool& pool) {
#if MVW_HAVE_VAD
    const std::vector<SampleRange> regions = detect_speech_regions(vad_path, samples, n_samples, options, pool);
    return join_speech(samples, n_samples, regions);
#else
    (void)samples, (void)n_samples, (void)options, (void)pool;
    throw std::runtime_error("voice activity detection is not available: " + vad_path);
#endif
}

void map_to_original(const SpeechTimeline& tl, Transcript& t) {
    for (Segment& seg : t.segments) {
        seg.t0 = interpolate(tl.points, seg.t0);
        seg.t1 = std::max(interpolate(tl.points, seg.t1), seg.t0 + 10);
        for (TokenData& td : seg.tokens) {
            td.t0 = map_token_time(tl, td.t0);
            td.t1 = std::max(map_token_time(tl, td.t1), td.t0 + 1);
        }
    }
}

}  // namespace mvw
