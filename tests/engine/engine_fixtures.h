// Paths and readers for the Whisper fixtures shared by the engine tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace engine_test {

// The root comes from the VEXILA_FIXTURES_DIR build definition.
inline const std::filesystem::path kWhisperFixtures = std::filesystem::path(VEXILA_FIXTURES_DIR);

// A file that cannot be opened gives an empty vector, not an error.
inline std::vector<uint8_t> read_bytes(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Raw floats in native byte order; a trailing partial float is dropped, so 10 bytes give 2 values.
inline std::vector<float> read_floats(const std::filesystem::path &path) {
  const std::vector<uint8_t> bytes = read_bytes(path);
  std::vector<float> out(bytes.size() / 4);
  std::memcpy(out.data(), bytes.data(), out.size() * 4);
  return out;
}

// Clips live under audio/ with a .f32 suffix.
inline std::vector<float> read_clip(const std::string &clip) {
  return read_floats(kWhisperFixtures / "audio" / (clip + ".f32"));
}

inline nlohmann::json read_json(const std::filesystem::path &path) {
  std::ifstream in(path);
  return nlohmann::json::parse(in);
}

inline std::string model_path(const std::string &file) { return (kWhisperFixtures / "models" / file).string(); }

}  // namespace engine_test
