// The JSON text that mv_transcribe returns (and mv-transcribe --json prints).
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace mvw {

struct Model;
struct Transcript;

// {"segments", "words", "loadMs", "runMs", "lang"}; with `full`, every
// segment also lists its text and timestamp tokens and a detected language
// comes with "langProbs".
nlohmann::ordered_json transcript_json(const Transcript& t, const Model& model, int64_t load_ms, int64_t run_ms,
                                       bool full);

nlohmann::ordered_json error_json(const std::string& message);

// Serialises with invalid UTF-8 replaced by U+FFFD.
std::string dump_json(const nlohmann::ordered_json& j);

}  // namespace mvw
