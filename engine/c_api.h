// The whole of one mv_transcribe call as C++, shared with mv-transcribe.
#pragma once

#include <cstdint>
#include <string>

#include "decoding.h"

namespace mvw {

// Loads the model, transcribes and returns the JSON text (or {"error": ...}).
// `full` adds the per-token listing and language probabilities.
std::string transcribe_to_json(const std::string& model_path, const float* samples, int64_t n_samples,
                               const TranscribeOptions& options, int n_threads, bool full);

}  // namespace mvw
