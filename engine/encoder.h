// The audio encoder: two convolutions, positional table, transformer blocks
// and the final layer norm, for one 30-second window of mel frames.
#pragma once

#include <functional>
#include <vector>

#include "lane_gemm.h"

namespace mvw {

struct Model;
class ThreadPool;

// Called after each transformer block with the blocks done and their number.
using EncoderProgress = std::function<void(int done, int total)>;

// Working memory of the encoder for one model: sized by the first window and
// reused by every later one, so a long input neither allocates nor clears
// memory window after window. The convolution kernels are prepared once.
// Every intermediate value lives in `scratch`, where stages that never
// overlap share their space, or in the column panels of each head's keys and
// values. Between windows `scratch` is free for others: the cross-attention
// cache of the window is made there from `out`.
struct EncoderBuffers {
    ColumnPanels kernel1, kernel2;
    std::vector<ColumnPanels> keys, values;  // one per head
    std::vector<float> scratch, out;
};

// `mel_window` is [n_mels][3000]; returns the encoder output [n_audio_ctx][n_state],
// which lives in `buffers` until the next window.
const std::vector<float>& encode_window(const Model& model, const std::vector<float>& mel_window, ThreadPool& pool,
                                        EncoderBuffers& buffers, const EncoderProgress& progress = {});
std::vector<float> encode_window(const Model& model, const std::vector<float>& mel_window, ThreadPool& pool,
                                 const EncoderProgress& progress = {});

}  // namespace mvw
