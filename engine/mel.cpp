#include "mel.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include "thread_pool.h"

namespace mvw {

namespace {

constexpr int kFftSize = 400;
constexpr int kBins = kFftSize / 2 + 1;
constexpr int kPadSamples = 30 * kSampleRate;
constexpr float kLogFloor = -10.0f;  // log10(1e-10)

using cfloat = std::complex<double>;

// exp(-2 pi i k / 400) for k < 400; a sub-transform of length n uses every (400/n)-th entry.
const std::vector<cfloat>& twiddles() {
    static const std::vector<cfloat> table = [] {
        std::vector<cfloat> t(kFftSize);
        for (int k = 0; k < kFftSize; ++k) t[k] = std::polar(1.0, -2.0 * M_PI * k / kFftSize);
        return t;
    }();
    return table;
}

// Recursive FFT of in[0], in[stride], ... (n values): halves even lengths,
// direct DFT for odd ones (400 -> 200 -> 100 -> 50 -> 25).
void fft(const cfloat* in, int stride, int n, cfloat* out) {
    const std::vector<cfloat>& tw = twiddles();
    const int step = kFftSize / n;
    if (n % 2 == 1) {
        for (int k = 0; k < n; ++k) {
            cfloat acc = 0.0;
            for (int t = 0; t < n; ++t) acc += in[t * stride] * tw[(k * t % n) * step];
            out[k] = acc;
        }
        return;
    }
    const int h = n / 2;
    fft(in, 2 * stride, h, out);
    fft(in + stride, 2 * stride, h, out + h);
    for (int k = 0; k < h; ++k) {
        const cfloat e = out[k];
        const cfloat o = out[k + h] * tw[k * step];
        out[k] = e + o;
        out[k + h] = e - o;
    }
}

// The padded signal: 200 reflected samples, the input, then zeros.
std::vector<float> pad_signal(const float* x, int64_t n) {
    const int64_t half = kFftSize / 2;
    std::vector<float> padded(static_cast<size_t>(n + kPadSamples + kFftSize), 0.0f);
    std::copy(x, x + n, padded.begin() + half);
    const int64_t reflect = std::min<int64_t>(half, n - 1);
    for (int64_t k = 0; k < reflect; ++k) padded[static_cast<size_t>(half - 1 - k)] = x[1 + k];
    return padded;
}

void frame_log_mel(const float* frame, const std::vector<float>& window, const float* filters, int n_mel,
                   float* out, int64_t stride) {
    cfloat in[kFftSize], spec[kFftSize];
    for (int i = 0; i < kFftSize; ++i) in[i] = frame[i] * window[i];
    fft(in, 1, kFftSize, spec);
    double power[kBins];
    for (int k = 0; k < kBins; ++k) power[k] = std::norm(spec[k]);
    for (int m = 0; m < n_mel; ++m) {
        double sum = 0.0;
        for (int k = 0; k < kBins; ++k) sum += double(filters[m * kBins + k]) * power[k];
        out[m * stride] = static_cast<float>(std::log10(std::max(sum, 1e-10)));
    }
}

}  // namespace

MelSpectrogram compute_log_mel(const float* samples, int64_t n_samples, const float* filters, int n_mel,
                               ThreadPool& pool) {
    MelSpectrogram mel;
    mel.n_mel = n_mel;
    mel.n_len = static_cast<int>((n_samples + kPadSamples) / kHop);
    mel.n_len_org = static_cast<int>(1 + (n_samples + kFftSize / 2 - kFftSize) / kHop);
    if (n_samples + kFftSize / 2 - kFftSize < 0) mel.n_len_org = n_samples > 0 ? 1 : 0;
    mel.data.assign(static_cast<size_t>(n_mel) * mel.n_len, kLogFloor);

    const std::vector<float> padded = pad_signal(samples, n_samples);
    std::vector<float> window(kFftSize);
    for (int i = 0; i < kFftSize; ++i) window[i] = static_cast<float>(0.5 * (1.0 - std::cos(2.0 * M_PI * i / kFftSize)));

    // Frames that start past the audio see only zeros and keep the floor value.
    const int64_t last_audio_sample = kFftSize / 2 + n_samples;
    const int n_audio_frames = static_cast<int>(std::min<int64_t>(mel.n_len, last_audio_sample / kHop + 1));
    const int chunk = 64;
    pool.run((n_audio_frames + chunk - 1) / chunk, [&](int64_t t) {
        const int f1 = std::min<int>(n_audio_frames, static_cast<int>((t + 1) * chunk));
        for (int f = static_cast<int>(t * chunk); f < f1; ++f)
            frame_log_mel(padded.data() + static_cast<size_t>(f) * kHop, window, filters, n_mel,
                          mel.data.data() + f, mel.n_len);
    });

    const float mmax = *std::max_element(mel.data.begin(), mel.data.end());
    for (float& v : mel.data) v = (std::max(v, mmax - 8.0f) + 4.0f) / 4.0f;
    return mel;
}

std::vector<float> mel_window(const MelSpectrogram& mel, int seek) {
    std::vector<float> out(static_cast<size_t>(mel.n_mel) * kWindowFrames, 0.0f);
    const int n = std::clamp(mel.n_len - seek, 0, kWindowFrames);
    for (int m = 0; m < mel.n_mel; ++m)
        std::copy_n(mel.data.begin() + static_cast<size_t>(m) * mel.n_len + seek, n,
                    out.begin() + static_cast<size_t>(m) * kWindowFrames);
    return out;
}

}  // namespace mvw
