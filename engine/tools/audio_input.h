// Audio for mv-transcribe: headerless little-endian float32 at 16 kHz (".f32"), or any audio or
// video file FFmpeg reads, converted to mono 16 kHz as the application converts it.
#pragma once

#include <string>
#include <vector>

namespace mvw {

// Throws std::runtime_error with the reason when the file cannot be used.
std::vector<float> read_audio_file(const std::string& path);

}  // namespace mvw
