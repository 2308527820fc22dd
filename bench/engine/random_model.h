// Writes a ggml Whisper file with random weights and real dimensions, for
// speed and memory measurements of models we do not ship in the fixtures.
#pragma once

#include <cstdint>
#include <string>

namespace bench {

struct RandomModelSpec {
    int32_t n_vocab, n_state, n_head, n_audio_layer, n_text_layer, n_mels;
    int32_t ftype_raw;  // 2008 for q5_0
};

// large-v3 dimensions, q5_0 matrices.
RandomModelSpec large_v3_q5_0();

void write_random_model(const RandomModelSpec& spec, const std::string& path);

}  // namespace bench
