// The audio encoder: two convolutions, positional table, transformer blocks
// and the final layer norm, for one 30-second window of mel frames.
#pragma once

#include <functional>
#include <vector>

namespace mvw {

struct Model;
class ThreadPool;

// Called after each transformer block with the blocks done and their number.
using EncoderProgress = std::function<void(int done, int total)>;

// `mel_window` is [n_mels][3000]; returns the encoder output [n_audio_ctx][n_state].
std::vector<float> encode_window(const Model& model, const std::vector<float>& mel_window, ThreadPool& pool,
                                 const EncoderProgress& progress = {});

}  // namespace mvw
