#pragma once

#include <QByteArray>

#include <stdexcept>
#include <vector>

namespace vexila {

// A WAV file that is not 16-bit PCM mono at 16 kHz, or not a WAV file at all;
// what() is the user's sentence (UTF-8).
class WavFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The samples of a 16 kHz mono 16-bit PCM WAV file as floats in [-1, 1).
// A data chunk that declares more bytes than the file holds gives the samples present.
std::vector<float> readWav16kMono(const QByteArray &bytes);

}  // namespace vexila
