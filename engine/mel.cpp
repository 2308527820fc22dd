#include "mel.h"

#include <algorithm>
#include <cmath>

#include "audio_source.h"
#include "thread_pool.h"

namespace mvw {

namespace {

constexpr int kFftSize = 400;
constexpr int kHalfFft = kFftSize / 2;
constexpr int kBins = kFftSize / 2 + 1;
constexpr int kPadSamples = 30 * kSampleRate;
constexpr float kLogFloor = -10.0f;  // log10(1e-10)
constexpr int kFramesPerTask = 64;
constexpr int kScanFrames = 4 * kWindowFrames;  // frames per step of the maximum scan

// The arithmetic below (single precision, table twiddles, the butterfly's
// evaluation order, filter products summed four at a time in single precision
// into a double) reproduces the reference front end bit for bit: quantised
// models round the encoder's activations to 8-bit codes, and a last-bit
// difference in the spectrogram moves some of those codes.
struct Complex {
    float re, im;
};

// Held in vectors so that the table is filled at run time by the C library's
// cosf and sinf: a compile-time evaluation rounds some entries differently.
struct Twiddles {
    std::vector<float> cos, sin;
};

// cos and sin of 2 pi k / 400; a sub-transform of length n uses every (400/n)-th entry.
const Twiddles& twiddles() {
    static const Twiddles table = [] {
        Twiddles t{std::vector<float>(kFftSize), std::vector<float>(kFftSize)};
        for (int k = 0; k < kFftSize; ++k) {
            const auto angle = static_cast<float>(2.0 * M_PI * k / kFftSize);
            t.cos[k] = std::cos(angle);
            t.sin[k] = std::sin(angle);
        }
        return t;
    }();
    return table;
}

// Periodic Hann window, from the same cosine table.
const std::vector<float>& hann_window() {
    static const std::vector<float> window = [] {
        std::vector<float> w(kFftSize);
        for (int i = 0; i < kFftSize; ++i) w[i] = 0.5f * (1.0f - twiddles().cos[i]);
        return w;
    }();
    return window;
}

// Direct DFT of the odd-length sub-sequence in[0], in[stride], ... (n values).
void dft(const float* in, int stride, int n, Complex* out) {
    const Twiddles& tw = twiddles();
    const int step = kFftSize / n;
    for (int k = 0; k < n; ++k) {
        float re = 0.0f, im = 0.0f;
        for (int t = 0; t < n; ++t) {
            const int index = k * t * step % kFftSize;
            re += in[t * stride] * tw.cos[index];
            im -= in[t * stride] * tw.sin[index];
        }
        out[k] = {re, im};
    }
}

// Recursive FFT of in[0], in[stride], ... (n values): halves even lengths,
// direct DFT for odd ones (400 -> 200 -> 100 -> 50 -> 25).
void fft(const float* in, int stride, int n, Complex* out) {
    if (n % 2 == 1) return dft(in, stride, n, out);
    const Twiddles& tw = twiddles();
    const int step = kFftSize / n;
    const int h = n / 2;
    fft(in, 2 * stride, h, out);
    fft(in + stride, 2 * stride, h, out + h);
    for (int k = 0; k < h; ++k) {
        const Complex e = out[k];
        const Complex o = out[k + h];
        const float wr = tw.cos[k * step];
        const float wi = -tw.sin[k * step];
        out[k] = {e.re + wr * o.re - wi * o.im, e.im + wr * o.im + wi * o.re};
        out[k + h] = {e.re - wr * o.re + wi * o.im, e.im - wr * o.im - wi * o.re};
    }
}

// Samples [from, from + count) of the padded signal: 200 samples reflecting
// the input's start (without repeating sample 0), the input, then zeros.
void read_padded(const AudioSource& audio, int64_t from, int64_t count, float* out) {
    audio.read(from - kHalfFft, count, out);
    const int64_t reflect = std::min<int64_t>(kHalfFft, audio.size() - 1);
    for (int64_t p = from; p < std::min<int64_t>(kHalfFft, from + count); ++p) {
        const int64_t k = kHalfFft - 1 - p;
        if (k < reflect) audio.read(1 + k, 1, out + (p - from));
    }
}

double mel_energy(const float* power, const float* filter) {
    double sum = 0.0;
    int k = 0;
    for (; k + 4 <= kBins; k += 4)
        sum += power[k] * filter[k] + power[k + 1] * filter[k + 1] + power[k + 2] * filter[k + 2] +
               power[k + 3] * filter[k + 3];
    for (; k < kBins; ++k) sum += power[k] * filter[k];
    return sum;
}

void frame_log_mel(const float* frame, const float* filters, int n_mel, float* out, int64_t stride) {
    const std::vector<float>& window = hann_window();
    float in[kFftSize];
    Complex spec[kFftSize];
    for (int i = 0; i < kFftSize; ++i) in[i] = window[i] * frame[i];
    fft(in, 1, kFftSize, spec);
    float power[kBins];
    for (int k = 0; k < kBins; ++k) power[k] = spec[k].re * spec[k].re + spec[k].im * spec[k].im;
    for (int m = 0; m < n_mel; ++m)
        out[m * stride] = static_cast<float>(std::log10(std::max(mel_energy(power, filters + m * kBins), 1e-10)));
}

}  // namespace

LogMel::LogMel(const AudioSource& audio, const float* filters, int n_mel, ThreadPool& pool,
               const std::function<void(double)>& scanned)
    : audio_(audio), filters_(filters), n_mel_(n_mel), pool_(pool) {
    const int64_t n = audio.size();
    n_len_ = static_cast<int>((n + kPadSamples) / kHop);
    n_len_org_ = static_cast<int>(1 + (n + kHalfFft - kFftSize) / kHop);
    if (n + kHalfFft - kFftSize < 0) n_len_org_ = n > 0 ? 1 : 0;
    // Frames that start past the audio see only zeros and have the floor value.
    n_audio_frames_ = static_cast<int>(std::min<int64_t>(n_len_, (kHalfFft + n) / kHop + 1));

    max_ = kLogFloor;
    std::vector<float> part(static_cast<size_t>(n_mel) * kScanFrames);
    for (int first = 0; first < n_audio_frames_; first += kScanFrames) {
        const int count = std::min(kScanFrames, n_audio_frames_ - first);
        log_energies(first, count, part.data(), count);
        max_ = std::max(max_, *std::max_element(part.begin(), part.begin() + static_cast<int64_t>(n_mel) * count));
        if (scanned) scanned(static_cast<double>(first + count) / n_audio_frames_);
    }
}

void LogMel::log_energies(int first, int count, float* out, int64_t stride) const {
    const int audio_end = std::clamp(n_audio_frames_ - first, 0, count);
    for (int m = 0; m < n_mel_; ++m) std::fill_n(out + m * stride + audio_end, count - audio_end, kLogFloor);
    pool_.run((audio_end + kFramesPerTask - 1) / kFramesPerTask, [&](int64_t t) {
        const int f0 = static_cast<int>(t * kFramesPerTask);
        const int f1 = std::min(audio_end, f0 + kFramesPerTask);
        std::vector<float> samples(static_cast<size_t>((f1 - f0 - 1) * kHop + kFftSize));
        read_padded(audio_, static_cast<int64_t>(first + f0) * kHop, static_cast<int64_t>(samples.size()),
                    samples.data());
        for (int f = f0; f < f1; ++f)
            frame_log_mel(samples.data() + static_cast<size_t>(f - f0) * kHop, filters_, n_mel_, out + f, stride);
    });
}

std::vector<float> LogMel::frames(int first, int count) const {
    std::vector<float> out(static_cast<size_t>(n_mel_) * count, 0.0f);
    const int n = std::clamp(n_len_ - first, 0, count);
    if (n == 0) return out;
    log_energies(first, n, out.data(), count);
    for (int m = 0; m < n_mel_; ++m) {
        float* row = out.data() + static_cast<size_t>(m) * count;
        for (int f = 0; f < n; ++f) row[f] = (std::max(row[f], max_ - 8.0f) + 4.0f) / 4.0f;
    }
    return out;
}

MelSpectrogram compute_log_mel(const float* samples, int64_t n_samples, const float* filters, int n_mel,
                               ThreadPool& pool) {
    const SampleBuffer audio(samples, n_samples);
    const LogMel log_mel(audio, filters, n_mel, pool);
    MelSpectrogram mel;
    mel.n_mel = n_mel;
    mel.n_len = log_mel.n_len();
    mel.n_len_org = log_mel.n_len_org();
    mel.data = log_mel.frames(0, mel.n_len);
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
