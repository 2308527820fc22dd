// Speech-only audio for recognition with voice activity detection: the
// detected speech regions joined with short silences, and the mapping of
// times in that audio back to the original timeline.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mvw {

class ThreadPool;
struct TranscribeOptions;
struct Transcript;

struct SpeechTimeline {
    struct Piece {
        int64_t proc_t0, proc_t1;  // centiseconds in the speech-only audio
        int64_t orig_t0, orig_t1;  // centiseconds in the original audio
    };
    std::vector<float> samples;  // the speech-only audio; empty when nothing was found
    std::vector<std::pair<int64_t, int64_t>> points;  // (processed cs, original cs), by processed time
    std::vector<Piece> pieces;
};

// Speech regions [start, end) in samples, from the detector.
struct SampleRange {
    int64_t start, end;
};

// Joins the regions as the recognition input expects (overlap and silence between pieces).
SpeechTimeline join_speech(const float* samples, int64_t n_samples, const std::vector<SampleRange>& regions);

// Runs the VAD model at `vad_path` over the samples and joins what it finds.
SpeechTimeline build_speech_timeline(const std::string& vad_path, const float* samples, int64_t n_samples,
                                     const TranscribeOptions& options, ThreadPool& pool);

// Moves every segment and token time of `t` from the speech-only timeline to the original one.
void map_to_original(const SpeechTimeline& timeline, Transcript& t);

}  // namespace mvw
