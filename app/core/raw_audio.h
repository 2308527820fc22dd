#pragma once

#include <QString>

#include <vector>

namespace vexila {

// The samples of a raw audio file as the media engine writes it (headerless 32-bit floats,
// mono, 16 kHz), read whole. Throws std::runtime_error when the file cannot be read.
std::vector<float> readRawAudio(const QString &path);

}  // namespace vexila
