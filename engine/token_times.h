// Times of the tokens inside a freshly cut segment, and the wrapping of long
// segments at word starts by those times.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "decoding.h"

namespace mvw {

class AudioSource;
class Tokenizer;

// Mean absolute amplitude over the 65 samples around each sample of the
// audio being transcribed, computed a block at a time where it is read: the
// timing reads only short stretches around segment edges, and a whole
// envelope of an hour of audio would cost as much memory as the audio.
class SignalEnvelope {
public:
    explicit SignalEnvelope(const AudioSource& audio);

    int64_t size() const { return size_; }
    float operator[](int64_t i) const;

private:
    const std::vector<float>& block(int64_t index) const;

    const AudioSource& audio_;
    int64_t size_;
    mutable std::unordered_map<int64_t, std::vector<float>> blocks_;
};

// Carried from one segment to the next within a run.
struct TimingState {
    int64_t t_beg = 0, t_last = 0;
    int32_t tid_last = 0;
};

// Token start and end times inside a freshly cut segment: from the most
// probable timestamp at each step where it is confident, proportional
// sharing elsewhere, then moved to the edges of the voiced signal.
void token_times(Segment& seg, TimingState& ts, const Tokenizer& tok, const SignalEnvelope& energy);

// Splits a segment into pieces of at most max_len characters, at tokens
// that start a word (a single longer word stays whole); returns the pieces.
std::vector<Segment> wrap_segment(const Segment& seg, int max_len, const Tokenizer& tok);

}  // namespace mvw
