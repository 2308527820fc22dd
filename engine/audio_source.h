// The audio a transcription reads, piece by piece, so that an hour of input
// is never copied whole: the caller's buffer as it is, or the speech-only
// timeline that voice activity detection lays over it.
#pragma once

#include <cstdint>

namespace mvw {

class AudioSource {
public:
    virtual ~AudioSource() = default;

    virtual int64_t size() const = 0;

    // Copies samples [from, from + count) into `out`; positions outside
    // [0, size()) and samples that are not finite read as 0.
    virtual void read(int64_t from, int64_t count, float* out) const = 0;
};

// A buffer of samples owned by the caller, which must outlive it.
class SampleBuffer : public AudioSource {
public:
    SampleBuffer(const float* samples, int64_t count) : samples_(samples), count_(count) {}

    int64_t size() const override { return count_; }
    void read(int64_t from, int64_t count, float* out) const override;

private:
    const float* samples_;
    int64_t count_;
};

}  // namespace mvw
