// Log-mel spectrogram of 16 kHz audio, as the Whisper models expect it:
// 400-sample periodic Hann frames every 160 samples, power spectrum through
// the model's mel filters, log10, clamped to 8 below the maximum and scaled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mvw {

class ThreadPool;

constexpr int kSampleRate = 16000;
constexpr int kHop = 160;
constexpr int kWindowFrames = 3000;  // one 30-second encoder window

struct MelSpectrogram {
    int n_mel = 0;
    int n_len = 0;      // frames computed (audio followed by 30 s of silence)
    int n_len_org = 0;  // frames that carry real audio
    std::vector<float> data;  // [n_mel][n_len]

    float at(int mel, int frame) const { return data[static_cast<size_t>(mel) * n_len + frame]; }
};

// `filters` is [n_mel][201] from the model file.
MelSpectrogram compute_log_mel(const float* samples, int64_t n_samples, const float* filters, int n_mel,
                               ThreadPool& pool);

// Frames [seek, seek + 3000) of every band, [n_mel][3000]; frames past the end are 0.
std::vector<float> mel_window(const MelSpectrogram& mel, int seek);

}  // namespace mvw
