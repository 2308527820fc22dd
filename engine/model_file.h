// Reading ggml Whisper model files: hyper-parameters, mel filters,
// vocabulary and every tensor, each checked against what the hyper-parameters
// call for. Weights are not copied: matrices point into the file's bytes and
// stay in their stored (possibly quantised) form; only the small 1-D tensors
// and the positional tables are copied out as floats.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "cancel.h"
#include "quant_kernels.h"

namespace mvw {

// Why a model file was refused.
class ModelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Hparams {
    int32_t n_vocab = 0;
    int32_t n_audio_ctx = 0;
    int32_t n_audio_state = 0;
    int32_t n_audio_head = 0;
    int32_t n_audio_layer = 0;
    int32_t n_text_ctx = 0;
    int32_t n_text_state = 0;
    int32_t n_text_head = 0;
    int32_t n_text_layer = 0;
    int32_t n_mels = 0;
    int32_t ftype_raw = 0;

    int32_t ftype() const { return ftype_raw % 1000; }
    int32_t quant_version() const { return ftype_raw / 1000; }
};

struct Linear {
    WeightMatrix w;
    std::vector<float> b;  // empty when the layer has no bias
};

struct Norm {
    std::vector<float> w, b;
};

struct Attention {
    Linear q, k, v, out;
};

struct EncoderBlock {
    Norm attn_ln;
    Attention attn;
    Norm mlp_ln;
    Linear mlp0, mlp2;
};

struct DecoderBlock {
    Norm attn_ln;
    Attention attn;
    Norm cross_ln;
    Attention cross;
    Norm mlp_ln;
    Linear mlp0, mlp2;
};

// A convolution kernel [out][in][3] and its bias.
struct Conv {
    WeightMatrix w;  // rows = out channels, cols = in channels * 3
    std::vector<float> b;
};

struct Model {
    Hparams hp;
    std::vector<float> mel_filters;  // [n_mels][201]
    std::vector<std::string> vocab;  // text tokens as raw bytes, by id

    Conv conv1, conv2;
    std::vector<float> encoder_pos;  // [n_audio_ctx][state]
    std::vector<EncoderBlock> encoder;
    Norm ln_post;

    std::vector<float> decoder_pos;  // [n_text_ctx][state]
    WeightMatrix token_embedding;    // [n_vocab][state]
    std::vector<DecoderBlock> decoder;
    Norm decoder_ln;

    // Keeps the file's bytes alive while the matrices point into them.
    std::shared_ptr<const void> storage;
};

class ThreadPool;

// Parses a whole model held in memory; the bytes must outlive the model
// (the caller may hand over their ownership through `owner`). A raised
// `cancel` stops the parse between tensors with Cancelled. Every stored
// value is checked to be finite, spread over `pool` when one is given.
std::unique_ptr<Model> parse_model(const uint8_t* data, size_t size, std::shared_ptr<const void> owner = {},
                                   const CancelFlag& cancel = CancelFlag(), ThreadPool* pool = nullptr);

// Maps the file at `path` and parses it. Throws ModelError with the reason.
std::unique_ptr<Model> load_model(const std::string& path, const CancelFlag& cancel = CancelFlag(),
                                  ThreadPool* pool = nullptr);

}  // namespace mvw
