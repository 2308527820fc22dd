// Audio files for mv-transcribe: 16 kHz mono 16-bit PCM WAV, or headerless
// little-endian float32 (".f32").
#pragma once

#include <string>
#include <vector>

namespace mvw {

// Throws std::runtime_error with the reason when the file cannot be used.
std::vector<float> read_audio_file(const std::string& path);

}  // namespace mvw
