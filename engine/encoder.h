// The audio encoder: two convolutions, positional table, transformer blocks
// and the final layer norm, for one 30-second window of mel frames.
#pragma once

#include <vector>

namespace mvw {

struct Model;
class ThreadPool;

// `mel_window` is [n_mels][3000]; returns the encoder output [n_audio_ctx][n_state].
std::vector<float> encode_window(const Model& model, const std::vector<float>& mel_window, ThreadPool& pool);

}  // namespace mvw
