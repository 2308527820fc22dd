/*
 * Loads a Silero voice-activity model from a binary tensor file, scores 16 kHz audio window by
 * window, turns the scores into speech segments and builds a speech-only audio whose times map
 * back to the original. The constructor checks the header and every tensor's shape against a fixed
 * architecture, then stores weights transposed so the inner loops run over independent outputs.
 * speechProbabilities encodes blocks of windows on several threads, because each window's encoding
 * is independent, then runs the LSTM over them in order, since its hidden and cell state carry
 * from window to window. speechSegments turns the probabilities into padded spans; SpeechAudio
 * concatenates those spans with silence gaps and maps compact centiseconds back through a table or
 * through its pieces.
 */
#include "vad.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <thread>

#include "little_endian.h"
#include "quant_kernels.h"

namespace mvw {
namespace {

constexpr uint32_t kMagic = 0x67676d6c;
constexpr int kSampleRate = 16000;
// 16000 samples per second / 100 = 160 samples per centisecond.
constexpr int kSamplesPerCs = 160;
constexpr int kPad = 64;                                             // reflection on each side
constexpr int kPaddedWindow = SileroVad::kWindowSamples + 2 * kPad;  // 640
constexpr int kStftKernel = 256;
constexpr int kStftStride = 128;
// (640 - 256) / 128 + 1 = 4 frames per window.
constexpr int kStftFrames = (kPaddedWindow - kStftKernel) / kStftStride + 1;  // 4
// 256 / 2 + 1 bins of a 256-point real transform.
constexpr int kBins = 129;
constexpr int kHidden = 128;
// The LSTM gates i, f, g, o stacked, each kHidden wide.
constexpr int kGates = 4 * kHidden;
constexpr int kMaxChannels = 128;
constexpr int kMaxConvValues = kBins * kStftFrames;  // the largest convolution input or output
// The real file is 885 098 bytes; anything far larger is not a Silero model.
constexpr std::streamoff kMaxFileBytes = 16 << 20;
// Three extents of at most 2^20 multiply without overflowing int64_t.
constexpr int64_t kMaxDimension = 1 << 20;
constexpr int kMaxNameBytes = 256;
// Windows per block between progress calls: a few milliseconds of work.
constexpr int64_t kBlockWindows = 256;
// Speech separated by a shorter pause stays one segment.
constexpr int64_t kMergeGapSamples = kSampleRate / 5;
// In the speech-only audio each piece is followed by this much of the audio
// after it and then by this much silence.
constexpr int64_t kOverlapSamples = kSampleRate / 10;
constexpr int64_t kGapSilenceSamples = kSampleRate / 10;

struct EncoderLayerShape {
    int inChannels, outChannels, kernel, stride;
};
// The file never stores strides; these strides 1, 2, 2, 1 shrink the 4 STFT frames to 4, 2, 1 and
// 1.
constexpr std::array<EncoderLayerShape, 4> kEncoderShapes{
    {{kBins, 128, 3, 1}, {128, 64, 3, 2}, {64, 64, 3, 2}, {64, kHidden, 3, 1}}};

// The network's convolutions multiply half-precision copies of their inputs
// (the reference rounds them that way), so this keeps the probabilities aligned.
float roundToHalf(float x) {
    // Beyond the half-precision range the value is kept rather than turned into infinity.
    if (!std::isfinite(x) || std::fabs(x) >= 65520.0f) return x;
    return round_to_f16(x);
}

float sigmoid(float x) { return 1.0f / (1.0f + std::exp(-x)); }

// Bounds-checked little-endian reads over the file's bytes.
class FileBytes {
public:
    FileBytes(std::vector<char> bytes, std::string path) : _bytes(std::move(bytes)), _path(std::move(path)) {}

    // Signed, so take can reject negative lengths in the same comparison.
    int64_t remaining() const { return int64_t(_bytes.size()) - _offset; }

    int32_t int32(const char* what) {
        return static_cast<int32_t>(load_u32(reinterpret_cast<const uint8_t*>(take(4, what))));
    }
    std::string text(int64_t length, const char* what) {
        const char* data = take(length, what);
        return std::string(data, size_t(length));
    }
    // Returns a pointer into _bytes, valid while this object lives; on failure it throws before
    // _offset moves.
    const char* take(int64_t length, const char* what) {
        if (length < 0 || length > remaining()) fail(std::string("truncated file (reading ") + what + ")");
        const char* data = _bytes.data() + _offset;
        _offset += length;
        return data;
    }
    [[noreturn]] void fail(const std::string& reason) const {
        throw VadError("cannot load VAD model '" + _path + "': " + reason);
    }

private:
    std::vector<char> _bytes;
    std::string _path;
    int64_t _offset = 0;
};

FileBytes readWholeFile(const std::string& path) {
    // Opening at the end makes tellg report the file size.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) throw VadError("cannot load VAD model '" + path + "': cannot open file");
    const std::streamoff size = in.tellg();
    // Oversized files are rejected before any allocation.
    if (size < 0 || size > kMaxFileBytes) throw VadError("cannot load VAD model '" + path + "': unexpected file size");
    std::vector<char> bytes(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(bytes.data(), size)) throw VadError("cannot load VAD model '" + path + "': read error");
    return FileBytes(std::move(bytes), path);
}

void expectValue(FileBytes& file, const char* what, int32_t expected) {
    const int32_t value = file.int32(what);
    if (value != expected)
        file.fail(std::string(what) + " is " + std::to_string(value) + ", expected " + std::to_string(expected));
}

void checkHeader(FileBytes& file) {
    // Compared as unsigned so the raw 32 bits are matched.
    if (uint32_t(file.int32("magic")) != kMagic) file.fail("bad magic");
    const int32_t typeLength = file.int32("model type length");
    if (typeLength < 1 || typeLength > 64) file.fail("bad model type length");
    const std::string type = file.text(typeLength, "model type");
    if (type != "silero-16k") file.fail("model type '" + type + "' is not silero-16k");
    // The three version numbers are read and ignored.
    for (const char* part : {"version major", "version minor", "version patch"}) file.int32(part);
    expectValue(file, "window size", SileroVad::kWindowSamples);
    expectValue(file, "context size", kPad);
    expectValue(file, "encoder layer count", int32_t(kEncoderShapes.size()));
    for (const EncoderLayerShape& layer : kEncoderShapes) {
        expectValue(file, "encoder input channels", layer.inChannels);
        expectValue(file, "encoder output channels", layer.outChannels);
        expectValue(file, "encoder kernel size", layer.kernel);
    }
    expectValue(file, "recurrent input size", kHidden);
    expectValue(file, "recurrent hidden size", kHidden);
    expectValue(file, "head input size", kHidden);
    expectValue(file, "head output size", 1);
}

using Shape = std::array<int64_t, 4>;  // innermost first, missing dimensions 1

// Shapes are innermost first, so a PyTorch [out][in][k] convolution weight is listed as {k, in,
// out, 1}.
std::map<std::string, Shape> expectedTensors() {
    std::map<std::string, Shape> shapes;
    for (size_t i = 0; i < kEncoderShapes.size(); ++i) {
        const auto& layer = kEncoderShapes[i];
        const std::string prefix = "_model.encoder." + std::to_string(i) + ".reparam_conv.";
        shapes[prefix + "weight"] = {layer.kernel, layer.inChannels, layer.outChannels, 1};
        shapes[prefix + "bias"] = {layer.outChannels, 1, 1, 1};
    }
    shapes["_model.decoder.rnn.weight_ih"] = {kHidden, kGates, 1, 1};
    shapes["_model.decoder.rnn.weight_hh"] = {kHidden, kGates, 1, 1};
    shapes["_model.decoder.rnn.bias_ih"] = {kGates, 1, 1, 1};
    shapes["_model.decoder.rnn.bias_hh"] = {kGates, 1, 1, 1};
    shapes["_model.decoder.decoder.2.weight"] = {kHidden, 1, 1, 1};
    shapes["_model.decoder.decoder.2.bias"] = {1, 1, 1, 1};
    shapes["_model.stft.forward_basis_buffer"] = {kStftKernel, 1, 2 * kBins, 1};
    return shapes;
}

// Reads every tensor record to the end of the file, as f32 values by name.
std::map<std::string, std::vector<float>> readTensors(FileBytes& file) {
    const std::map<std::string, Shape> expected = expectedTensors();
    std::map<std::string, std::vector<float>> tensors;
    // Records run until the bytes run out exactly; a partial record fails as truncated.
    while (file.remaining() > 0) {
        const int32_t dims = file.int32("tensor dimension count");
        const int32_t nameLength = file.int32("tensor name length");
        const int32_t type = file.int32("tensor type");
        if (dims < 0 || dims > 3) file.fail("tensor dimension count " + std::to_string(dims) + " out of range");
        if (nameLength < 1 || nameLength > kMaxNameBytes) file.fail("bad tensor name length");
        if (type != 0 && type != 1) file.fail("tensor type " + std::to_string(type) + " is neither f32 nor f16");
        // Unused dimensions stay 1 so the shape compares directly with the expected entry.
        Shape shape{1, 1, 1, 1};
        int64_t elements = 1;
        for (int d = 0; d < dims; ++d) {
            const int32_t extent = file.int32("tensor dimension");
            if (extent < 1 || extent > kMaxDimension) file.fail("tensor dimension out of range");
            shape[d] = extent;
            elements *= extent;  // at most 3 factors of 2^20: no overflow in 64 bits
        }
        const std::string name = file.text(nameLength, "tensor name");
        const auto wanted = expected.find(name);
        if (wanted == expected.end()) file.fail("unknown tensor '" + name + "'");
        if (tensors.count(name)) file.fail("duplicate tensor '" + name + "'");
        // The shape is checked before take, so the byte count read always matches the expected
        // tensor.
        if (shape != wanted->second) file.fail("tensor '" + name + "' has an unexpected shape");
        const int64_t elementBytes = type == 0 ? 4 : 2;
        const char* data = file.take(elements * elementBytes, "tensor data");
        std::vector<float> values(static_cast<size_t>(elements));
        for (int64_t i = 0; i < elements; ++i) {
            if (type == 0) {
                std::memcpy(&values[i], data + 4 * i, 4);
            } else {
                values[i] = f16_to_f32(load_u16(reinterpret_cast<const uint8_t*>(data) + 2 * i));
            }
        }
        tensors.emplace(name, std::move(values));
    }
    // Every expected name must have appeared once the file ends.
    for (const auto& [name, shape] : expected)
        if (!tensors.count(name)) file.fail("missing tensor '" + name + "'");
    return tensors;
}

// out[o][t] = ReLU(bias[o] + sum_i sum_k w[o][i][k] * in[i][stride t + k - 1]), zero padding of 1.
// The weights are stored [in][k][out] so the innermost loop runs over independent outputs.
void convolveRelu(const SileroVad::Conv& conv, const float* in, int inFrames, float* out, int outFrames) {
    // Inputs are rounded once per call rather than once per use; the layer sizes keep them within
    // kMaxConvValues.
    float rounded[kMaxConvValues];
    for (int i = 0; i < conv.inChannels * inFrames; ++i) rounded[i] = roundToHalf(in[i]);
    float sums[kMaxChannels];
    for (int t = 0; t < outFrames; ++t) {
        std::fill(sums, sums + conv.outChannels, 0.0f);
        for (int i = 0; i < conv.inChannels; ++i) {
            for (int k = 0; k < 3; ++k) {
                // Tap 0 reads one frame before stride * t; out-of-range taps are skipped, which
                // equals zero padding of one frame on each side.
                const int at = conv.stride * t + k - 1;
                if (at < 0 || at >= inFrames) continue;
                const float x = rounded[i * inFrames + at];
                const float* w = &conv.weight[(size_t(i) * 3 + k) * conv.outChannels];
                for (int o = 0; o < conv.outChannels; ++o) sums[o] += w[o] * x;
            }
        }
        // Output keeps the [channel][frame] layout of the input, so the next layer reads it
        // unchanged.
        for (int o = 0; o < conv.outChannels; ++o) out[o * outFrames + t] = std::max(0.0f, sums[o] + conv.bias[o]);
    }
}

// A PyTorch row-major [rows][cols] matrix as [cols][rows].
std::vector<float> transposed(const std::vector<float>& matrix, int rows, int cols) {
    // Example with rows 2, cols 3: element (r 0, c 1) at index 1 moves to 1 * 2 + 0 = 2.
    std::vector<float> out(matrix.size());
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) out[size_t(c) * rows + r] = matrix[size_t(r) * cols + c];
    return out;
}

void runInParallel(int64_t count, int threads, const std::function<void(int64_t)>& work) {
    // Between 1 and count workers; a zero count still runs one empty share on the calling thread.
    const int64_t workers = std::clamp<int64_t>(threads, 1, std::max<int64_t>(count, 1));
    auto runShare = [&](int64_t first) {
        // Worker w takes indices w, w + workers, ..., so each index runs exactly once.
        for (int64_t i = first; i < count; i += workers) work(i);
    };
    std::vector<std::thread> pool;
    for (int64_t w = 1; w < workers; ++w) pool.emplace_back(runShare, w);
    runShare(0);
    for (auto& thread : pool) thread.join();
}

// Rounds to the nearest centisecond: 80 samples give 1, 79 give 0.
int64_t samplesToCs(int64_t samples) { return (samples + kSamplesPerCs / 2) / kSamplesPerCs; }

}  // namespace

SileroVad::SileroVad(const std::string& path) {
    FileBytes file = readWholeFile(path);
    checkHeader(file);
    auto tensors = readTensors(file);
    // Stored as [258][256]; transposed so each kernel tap's 258 real and imaginary coefficients
    // sit together.
    _stftBasis = transposed(tensors["_model.stft.forward_basis_buffer"], 2 * kBins, kStftKernel);
    for (size_t i = 0; i < kEncoderShapes.size(); ++i) {
        const std::string prefix = "_model.encoder." + std::to_string(i) + ".reparam_conv.";
        Conv conv;
        conv.inChannels = kEncoderShapes[i].inChannels;
        conv.outChannels = kEncoderShapes[i].outChannels;
        conv.stride = kEncoderShapes[i].stride;
        // [out][in * 3] becomes [in * 3][out], which convolveRelu indexes as (i * 3 + k) *
        // outChannels.
        conv.weight = transposed(tensors[prefix + "weight"], conv.outChannels, conv.inChannels * 3);
        conv.bias = std::move(tensors[prefix + "bias"]);
        _encoder.push_back(std::move(conv));
    }
    _lstmInputWeight = transposed(tensors["_model.decoder.rnn.weight_ih"], kGates, kHidden);
    _lstmHiddenWeight = transposed(tensors["_model.decoder.rnn.weight_hh"], kGates, kHidden);
    // The two LSTM biases are only ever used summed, so they are folded into one.
    _lstmBias = tensors["_model.decoder.rnn.bias_ih"];
    const auto& hiddenBias = tensors["_model.decoder.rnn.bias_hh"];
    for (int g = 0; g < kGates; ++g) _lstmBias[g] += hiddenBias[g];
    _headWeight = std::move(tensors["_model.decoder.decoder.2.weight"]);
    _headBias = tensors["_model.decoder.decoder.2.bias"][0];
}

// Everything before the recurrence: reflect padding, STFT magnitude, four
// convolutions; leaves the 128 features of the window's single remaining frame.
void SileroVad::encodeWindow(const float* samples, int64_t available, float* features) const {
    // Zero-filled so the last, partial window is padded with silence; non-finite samples also
    // become 0.
    float window[kWindowSamples] = {};
    for (int64_t i = 0; i < std::min<int64_t>(available, kWindowSamples); ++i)
        window[i] = std::isfinite(samples[i]) ? samples[i] : 0.0f;
    float padded[kPaddedWindow];
    // Reflection skips the edge sample: padded[0] = window[64], padded[63] = window[1], and on the
    // right padded[576] = window[510].
    for (int j = 0; j < kPad; ++j) {
        padded[j] = roundToHalf(window[kPad - j]);
        padded[kPad + kWindowSamples + j] = roundToHalf(window[kWindowSamples - 2 - j]);
    }
    for (int i = 0; i < kWindowSamples; ++i) padded[kPad + i] = roundToHalf(window[i]);

    float magnitude[kBins * kStftFrames];  // [bin][frame]
    for (int f = 0; f < kStftFrames; ++f) {
        const float* frame = padded + f * kStftStride;
        // Basis columns 0..128 give real parts and 129..257 imaginary parts.
        float spectrum[2 * kBins] = {};  // real parts, then imaginary parts
        for (int k = 0; k < kStftKernel; ++k) {
            const float* basis = &_stftBasis[size_t(k) * 2 * kBins];
            for (int c = 0; c < 2 * kBins; ++c) spectrum[c] += basis[c] * frame[k];
        }
        for (int bin = 0; bin < kBins; ++bin)
            magnitude[bin * kStftFrames + f] =
                std::sqrt(spectrum[bin] * spectrum[bin] + spectrum[kBins + bin] * spectrum[kBins + bin]);
    }

    float buffers[2][kMaxConvValues];
    std::copy(magnitude, magnitude + kBins * kStftFrames, buffers[0]);
    int frames = kStftFrames;
    int current = 0;
    for (const Conv& conv : _encoder) {
        // Kernel 3 with one frame of padding on each side: 4 frames become 4, 2, 1, 1 for strides
        // 1, 2, 2, 1.
        const int outFrames = (frames + 2 - 3) / conv.stride + 1;
        convolveRelu(conv, buffers[current], frames, buffers[1 - current], outFrames);
        current = 1 - current;
        frames = outFrames;
    }
    // Only one frame remains, so the first 128 values are the 128 channels.
    std::copy(buffers[current], buffers[current] + kHidden, features);
}

// One LSTM step (gates i, f, g, o) and the head; returns the speech probability.
float SileroVad::stepRecurrence(const float* features, float* hidden, float* cell) const {
    float gates[kGates];
    std::copy(_lstmBias.begin(), _lstmBias.end(), gates);
    for (int c = 0; c < kHidden; ++c) {
        const float* wi = &_lstmInputWeight[size_t(c) * kGates];
        const float* wh = &_lstmHiddenWeight[size_t(c) * kGates];
        const float x = features[c], h = hidden[c];
        for (int g = 0; g < kGates; ++g) gates[g] += wi[g] * x + wh[g] * h;
    }
    float logit = _headBias;
    for (int c = 0; c < kHidden; ++c) {
        const float input = sigmoid(gates[c]);
        const float forget = sigmoid(gates[kHidden + c]);
        const float candidate = std::tanh(gates[2 * kHidden + c]);
        const float output = sigmoid(gates[3 * kHidden + c]);
        cell[c] = forget * cell[c] + input * candidate;
        hidden[c] = output * std::tanh(cell[c]);
        // The head sees ReLU of the hidden state rounded to half precision, like the reference.
        logit += _headWeight[c] * roundToHalf(std::max(0.0f, hidden[c]));
    }
    return sigmoid(logit);
}

std::optional<std::vector<float>> SileroVad::speechProbabilities(const float* samples, int64_t count, int threads,
                                                                 const VadProgress& progress) const {
    // Ceiling division: 1000 samples with 512-sample windows give 2 windows, the second partly
    // zero.
    const int64_t windows = count > 0 ? (count + kWindowSamples - 1) / kWindowSamples : 0;
    std::vector<float> probabilities;
    probabilities.reserve(size_t(windows));
    std::vector<float> hidden(kHidden, 0.0f), cell(kHidden, 0.0f);
    std::vector<float> features(size_t(kBlockWindows) * kHidden);
    for (int64_t first = 0; first < windows; first += kBlockWindows) {
        // A progress callback returning false cancels the whole run with nullopt; no partial
        // probabilities are returned.
        if (progress && !progress(first, windows)) return std::nullopt;
        const int64_t block = std::min(kBlockWindows, windows - first);
        // Threads only fill features for this block; the recurrence below must stay sequential in
        // window order.
        runInParallel(block, threads, [&](int64_t i) {
            const int64_t start = (first + i) * kWindowSamples;
            // For the last window count - start can be below a full window; encodeWindow
            // zero-fills the rest.
            encodeWindow(samples + start, count - start, &features[size_t(i) * kHidden]);
        });
        for (int64_t i = 0; i < block; ++i)
            probabilities.push_back(stepRecurrence(&features[size_t(i) * kHidden], hidden.data(), cell.data()));
    }
    // The final call reports completion and can still cancel.
    if (progress && !progress(windows, windows)) return std::nullopt;
    return probabilities;
}

std::vector<SpeechSegment> speechSegments(const std::vector<float>& probabilities, const VadParams& params) {
    struct Span {
        int64_t start, end;
    };
    const int64_t window = SileroVad::kWindowSamples;
    // Milliseconds to samples: 100 ms gives 1600 samples.
    const int64_t minSilence = int64_t(kSampleRate) * params.minSilenceMs / 1000;
    const int64_t minSpeech = int64_t(kSampleRate) * params.minSpeechMs / 1000;
    const int64_t pad = int64_t(kSampleRate) * params.speechPadMs / 1000;
    const int64_t minSilenceAtMaxSpeech = int64_t(kSampleRate) * 98 / 1000;
    const int64_t audioLength = int64_t(probabilities.size()) * window;
    // Hysteresis: speech starts at the threshold but ends only below threshold - 0.15, never below
    // 0.01; threshold 0.5 gives 0.35.
    const float negativeThreshold = std::max(params.threshold - 0.15f, 0.01f);
    int64_t maxSpeech = INT64_MAX;
    // Above 100000 s there is no limit; otherwise one window and both paddings are subtracted,
    // e.g. 30 s with 1600-sample padding gives 480000 - 512 - 3200 = 476288 samples, and a
    // negative result also means no limit.
    if (params.maxSpeechS <= 100000.0f) {
        const int64_t limit = int64_t(kSampleRate) * int64_t(std::floor(params.maxSpeechS)) - window - 2 * pad;
        if (limit >= 0) maxSpeech = limit;
    }

    std::vector<Span> spans;
    bool triggered = false;
    // tempEnd marks where the current silence began, prevEnd the start of the last silence longer
    // than 98 ms where an overlong span may be cut, and nextStart where speech resumed after it; 0
    // means unset.
    int64_t start = 0, tempEnd = 0, prevEnd = 0, nextStart = 0;
    for (size_t i = 0; i < probabilities.size(); ++i) {
        const float p = probabilities[i];
        const int64_t cur = int64_t(i) * window;
        // Speech is back, so the pending end is dropped; if a cut point is recorded, remember
        // where speech restarted after it.
        if (p >= params.threshold && tempEnd != 0) {
            tempEnd = 0;
            if (nextStart < prevEnd) nextStart = cur;
        }
        if (p >= params.threshold && !triggered) {
            triggered = true;
            start = cur;
            continue;
        }
        // Too long: cut at the last long silence if there is one and continue from nextStart when
        // speech already resumed, otherwise cut at the current window.
        if (triggered && cur - start > maxSpeech) {
            if (prevEnd != 0) {
                spans.push_back({start, prevEnd});
                if (nextStart < prevEnd)
                    triggered = false;
                else
                    start = nextStart;
            } else {
                spans.push_back({start, cur});
                triggered = false;
            }
            prevEnd = nextStart = tempEnd = 0;
            continue;
        }
        // A quiet stretch ends the span only once it lasts minSilence; shorter pauses leave it
        // open.
        if (p < negativeThreshold && triggered) {
            if (tempEnd == 0) tempEnd = cur;
            if (cur - tempEnd > minSilenceAtMaxSpeech) prevEnd = tempEnd;
            if (cur - tempEnd < minSilence) continue;
            // Spans not longer than minSpeech are dropped here.
            if (tempEnd - start > minSpeech) spans.push_back({start, tempEnd});
            prevEnd = nextStart = tempEnd = 0;
            triggered = false;
        }
    }
    // Speech still running at the end closes at the audio's length.
    if (triggered && audioLength - start > minSpeech) spans.push_back({start, audioLength});

    for (size_t i = 0; i + 1 < spans.size();) {
        // Neighbours closer than 200 ms (3200 samples) merge; i stays put so the merged span can
        // absorb the next one too.
        if (spans[i + 1].start - spans[i].end < kMergeGapSamples) {
            spans[i].end = spans[i + 1].end;
            spans.erase(spans.begin() + long(i) + 1);
        } else {
            ++i;
        }
    }
    // Merged spans are checked again, now dropping only those strictly shorter than minSpeech.
    std::erase_if(spans, [&](const Span& s) { return s.end - s.start < minSpeech; });

    for (size_t i = 0; i < spans.size(); ++i) {
        if (i == 0) spans[i].start = std::max<int64_t>(0, spans[i].start - pad);
        if (i + 1 < spans.size()) {
            const int64_t gap = spans[i + 1].start - spans[i].end;
            // A gap narrower than two paddings is split between its neighbours so padded spans
            // never overlap: a 1000-sample gap with 1600-sample padding gives 500 to each side.
            if (gap < 2 * pad) {
                spans[i].end += gap / 2;
                spans[i + 1].start = std::max<int64_t>(0, spans[i + 1].start - gap / 2);
            } else {
                spans[i].end = std::min(audioLength, spans[i].end + pad);
                spans[i + 1].start = std::max<int64_t>(0, spans[i + 1].start - pad);
            }
        } else {
            spans[i].end = std::min(audioLength, spans[i].end + pad);
        }
    }

    std::vector<SpeechSegment> segments;
    // Sample positions are rounded to the nearest centisecond.
    for (const Span& s : spans) segments.push_back({samplesToCs(s.start), samplesToCs(s.end)});
    return segments;
}

SpeechAudio::SpeechAudio(const float* samples, int64_t count, const std::vector<SpeechSegment>& segments)
    : _source(samples) {
    // Empty audio builds no pieces and no map points.
    if (count <= 0) return;
    const int64_t last = count - 1;
    int64_t offset = 0;
    for (size_t k = 0; k < segments.size(); ++k) {
        const SpeechSegment& segment = segments[k];
        const bool isLast = k + 1 == segments.size();
        // Segment times are clamped to the last sample index.
        const int64_t start = std::clamp<int64_t>(segment.startCs * kSamplesPerCs, 0, last);
        const int64_t end = std::clamp<int64_t>(segment.endCs * kSamplesPerCs, 0, last);
        const int64_t speechLength = end - start;
        // Every piece but the last copies up to 100 ms of audio past its segment's end; that tail
        // is outside its speech range.
        const int64_t copyEnd = isLast ? end : std::min(end + kOverlapSamples, last);
        const int64_t copyLength = copyEnd - start;
        // A segment that yields no samples adds no piece and no map points.
        if (copyLength <= 0) continue;
        // The speech part maps linearly to the segment's own times; the tail and the following
        // silence map onto the stretch between this segment's end and the next one's start.
        _map.push_back({samplesToCs(offset), segment.startCs});
        _map.push_back({samplesToCs(offset + speechLength), segment.endCs});
        _pieces.push_back({start, offset, copyLength, samplesToCs(offset), samplesToCs(offset + speechLength),
                           segment.startCs, segment.endCs});
        offset += copyLength;
        if (!isLast) {
            _map.push_back({samplesToCs(offset), segment.endCs});
            _map.push_back({samplesToCs(offset + kGapSilenceSamples), segments[k + 1].startCs});
            offset += kGapSilenceSamples;
        }
    }
    _size = offset;
    // Stable sort plus unique keeps the first of points whose compact times coincide, e.g. after
    // rounding to centiseconds.
    std::stable_sort(_map.begin(), _map.end(),
                     [](const MapPoint& a, const MapPoint& b) { return a.compactCs < b.compactCs; });
    _map.erase(std::unique(_map.begin(), _map.end(),
                           [](const MapPoint& a, const MapPoint& b) { return a.compactCs == b.compactCs; }),
               _map.end());
}

void SpeechAudio::read(int64_t offset, int64_t count, float* out) const {
    // Zeroing covers the silence gaps and anything beyond the pieces.
    std::fill(out, out + count, 0.0f);
    for (const Piece& piece : _pieces) {
        const int64_t from = std::max(offset, piece.outStart);
        const int64_t to = std::min(offset + count, piece.outStart + piece.copyLength);
        for (int64_t i = from; i < to; ++i) {
            // Pieces occupy disjoint output ranges, so each output sample comes from at most one
            // piece.
            const float x = _source[piece.sourceStart + (i - piece.outStart)];
            out[i - offset] = std::isfinite(x) ? x : 0.0f;
        }
    }
}

// Piecewise-linear between map points, clamped outside them; with points (100, 500) and (200,
// 700), 150 maps to 500 + 50 * 200 / 100 = 600.
int64_t SpeechAudio::mapThroughTable(int64_t cs) const {
    if (_map.empty()) return cs;
    if (cs <= _map.front().compactCs) return _map.front().originalCs;
    if (cs >= _map.back().compactCs) return _map.back().originalCs;
    const auto upper =
        std::upper_bound(_map.begin(), _map.end(), cs, [](int64_t t, const MapPoint& p) { return t < p.compactCs; });
    const MapPoint& lower = *(upper - 1);
    if (lower.compactCs == cs) return lower.originalCs;
    return lower.originalCs +
           (cs - lower.compactCs) * (upper->originalCs - lower.originalCs) / (upper->compactCs - lower.compactCs);
}

// Inside a piece's speech range the time is interpolated; in its overlap tail or the silence after
// it, it snaps to the nearer of that piece's end and the next piece's start.
int64_t SpeechAudio::mapThroughPieces(int64_t cs) const {
    if (_pieces.empty()) return cs;
    if (cs < _pieces.front().compactStartCs) return _pieces.front().originalStartCs;
    for (size_t k = 0; k < _pieces.size(); ++k) {
        const Piece& piece = _pieces[k];
        if (cs <= piece.compactEndCs) {
            const int64_t span = piece.compactEndCs - piece.compactStartCs;
            if (span == 0) return piece.originalStartCs;
            return piece.originalStartCs +
                   (cs - piece.compactStartCs) * (piece.originalEndCs - piece.originalStartCs) / span;
        }
        if (k + 1 < _pieces.size() && cs < _pieces[k + 1].compactStartCs) {
            // A time exactly halfway goes to the earlier piece's end.
            const bool nearerEnd = 2 * cs <= piece.compactEndCs + _pieces[k + 1].compactStartCs;
            return nearerEnd ? piece.originalEndCs : _pieces[k + 1].originalStartCs;
        }
    }
    return _pieces.back().originalEndCs;
}

std::pair<int64_t, int64_t> SpeechAudio::segmentTimes(int64_t startCs, int64_t endCs) const {
    const int64_t start = mapThroughTable(startCs);
    // A segment lasts at least 10 centiseconds after mapping, while tokens below need only 1.
    return {start, std::max(mapThroughTable(endCs), start + 10)};
}

std::pair<int64_t, int64_t> SpeechAudio::tokenTimes(int64_t startCs, int64_t endCs) const {
    const int64_t start = mapThroughPieces(startCs);
    return {start, std::max(mapThroughPieces(endCs), start + 1)};
}

}  // namespace mvw
