// Log-mel spectrogram of 16 kHz audio, as the Whisper models expect it:
// 400-sample periodic Hann frames every 160 samples, power spectrum through
// the model's mel filters, log10, clamped to 8 below the maximum and scaled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace mvw {

class AudioSource;
class ThreadPool;

constexpr int kSampleRate = 16000;
constexpr int kHop = 160;
constexpr int kWindowFrames = 3000;  // one 30-second encoder window

// The spectrogram of a whole input (audio followed by 30 s of silence),
// produced a stretch of frames at a time so that its memory does not grow
// with the input's length. The clamp needs the maximum over every frame, so
// construction computes all frames once and keeps only that maximum; a
// window costs its own frames again.
class LogMel {
public:
    // `filters` is [n_mel][201] from the model file; it and `audio` must
    // outlive this. `scanned` is told the fraction of the scan done.
    LogMel(const AudioSource& audio, const float* filters, int n_mel, ThreadPool& pool,
           const std::function<void(double)>& scanned = {});

    int n_mel() const { return n_mel_; }
    int n_len() const { return n_len_; }          // frames of the whole spectrogram
    int n_len_org() const { return n_len_org_; }  // frames that carry real audio

    // Frames [first, first + count) of every band, [n_mel][count]; frames at
    // or past n_len() are 0.
    std::vector<float> frames(int first, int count) const;
    // The input of the encoder window that starts at frame `seek`.
    std::vector<float> window(int seek) const { return frames(seek, kWindowFrames); }

private:
    // log10 energies of frames [first, first + count), all below n_len(),
    // written to out[m * stride + (f - first)].
    void log_energies(int first, int count, float* out, int64_t stride) const;

    const AudioSource& audio_;
    const float* filters_;
    int n_mel_;
    int n_len_ = 0;
    int n_len_org_ = 0;
    int n_audio_frames_ = 0;  // frames whose samples reach into the audio
    float max_ = 0.0f;
    ThreadPool& pool_;
};

// A whole spectrogram in memory, for tools and tests on short clips.
struct MelSpectrogram {
    int n_mel = 0;
    int n_len = 0;
    int n_len_org = 0;
    std::vector<float> data;  // [n_mel][n_len]

    float at(int mel, int frame) const { return data[static_cast<size_t>(mel) * n_len + frame]; }
};

MelSpectrogram compute_log_mel(const float* samples, int64_t n_samples, const float* filters, int n_mel,
                               ThreadPool& pool);

// Frames [seek, seek + 3000) of every band, [n_mel][3000]; frames past the end are 0.
std::vector<float> mel_window(const MelSpectrogram& mel, int seek);

}  // namespace mvw
