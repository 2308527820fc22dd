// Voice activity detection with the Silero network (ggml "silero-16k" file)
// and the speech-only timeline that recognition runs on when it is enabled.
//
// Typical use by the transcription:
//   mvw::SileroVad vad(path);                       // throws mvw::VadError
//   auto probs = vad.speechProbabilities(x, n, threads, progress);
//   if (!probs) -> cancelled
//   mvw::SpeechAudio speech(x, n, mvw::speechSegments(*probs));
//   if (speech.empty()) -> no speech: the result has zero segments
//   recognise speech.size() samples read through speech.read(...);
//   map every time back with speech.segmentTimes(...) / speech.tokenTimes(...).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "audio_source.h"

namespace mvw {

// A VAD model file that cannot be used; what() names the file and the reason.
class VadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Called between blocks of windows with the windows done so far and the total;
// returning false stops the detection.
using VadProgress = std::function<bool(int64_t done, int64_t total)>;

// The Silero v6 network: one speech probability per 512-sample window at 16 kHz.
class SileroVad {
public:
    static constexpr int kWindowSamples = 512;

    // Loads and checks the whole file; throws VadError on anything unexpected.
    explicit SileroVad(const std::string& path);

    // Probabilities of windows [512 i, 512 i + 512) of the input, the last one
    // zero-padded; the recurrent state starts at zero on every call. Samples that
    // are not finite count as 0. Returns nothing when `progress` asked to stop.
    std::optional<std::vector<float>> speechProbabilities(const float* samples, int64_t count, int threads,
                                                          const VadProgress& progress = {}) const;

    struct Conv {
        int inChannels = 0, outChannels = 0, stride = 1;
        std::vector<float> weight;  // [in][3][out]
        std::vector<float> bias;    // [out]
    };

private:
    std::vector<float> _stftBasis;                           // [256][258], kernel tap major
    std::vector<Conv> _encoder;                              // 4 layers
    std::vector<float> _lstmInputWeight, _lstmHiddenWeight;  // [128][512] each, input major
    std::vector<float> _lstmBias;                            // bias_ih + bias_hh, [512]
    std::vector<float> _headWeight;                          // [128]
    float _headBias = 0;

    void encodeWindow(const float* samples, int64_t available, float* features) const;
    float stepRecurrence(const float* features, float* hidden, float* cell) const;
};

struct VadParams {
    float threshold = 0.5f;
    int minSpeechMs = 250;
    int minSilenceMs = 100;
    float maxSpeechS = 3.402823466e38f;  // unlimited
    int speechPadMs = 30;
};

// A stretch of speech in centiseconds of the original audio.
struct SpeechSegment {
    int64_t startCs = 0;
    int64_t endCs = 0;
    bool operator==(const SpeechSegment&) const = default;
};

// Speech segments from window probabilities: hysteresis on the threshold, close
// neighbours merged, short ones dropped, then padded.
std::vector<SpeechSegment> speechSegments(const std::vector<float>& probabilities, const VadParams& params = {});

// The speech regions of an input laid end to end, each followed by a short
// overlap of the audio after it and 0.1 s of silence, plus the mapping of
// times (centiseconds) in that compacted timeline back to the original one.
// Keeps a pointer to the input, which must outlive it.
class SpeechAudio : public AudioSource {
public:
    SpeechAudio(const float* samples, int64_t count, const std::vector<SpeechSegment>& segments);

    int64_t size() const override { return _size; }
    bool empty() const { return _size == 0; }

    // Copies samples [offset, offset + count) of the compacted audio into `out`;
    // positions past its end and non-finite input samples read as 0.
    void read(int64_t offset, int64_t count, float* out) const override;

    // A recognised segment's start and end: interpolated through the mapping
    // table; the end is kept at least 10 cs after the start.
    std::pair<int64_t, int64_t> segmentTimes(int64_t startCs, int64_t endCs) const;
    // A token's start and end: interpolated inside a speech piece, snapped to the
    // nearer piece edge inside a gap; the end is kept at least 1 cs after the start.
    std::pair<int64_t, int64_t> tokenTimes(int64_t startCs, int64_t endCs) const;

private:
    struct Piece {
        int64_t sourceStart, outStart, copyLength;  // samples
        int64_t compactStartCs, compactEndCs;       // speech part only, no overlap
        int64_t originalStartCs, originalEndCs;
    };
    struct MapPoint {
        int64_t compactCs, originalCs;
    };

    const float* _source;
    int64_t _size = 0;
    std::vector<Piece> _pieces;
    std::vector<MapPoint> _map;

    int64_t mapThroughTable(int64_t cs) const;
    int64_t mapThroughPieces(int64_t cs) const;
};

}  // namespace mvw
