#pragma once

#include <QByteArray>
#include <QImage>

namespace vexila {

// Encodes an image as an 8-bit RGBA PNG, built for speed over size: no row filters and
// zlib's fastest level, which suits the mostly transparent cue images of an export (Qt's own
// writer tries every row filter and spends most of an export's time there).
// Returns an empty array when the encoder fails.
QByteArray encodeFastPng(const QImage &image);

}  // namespace vexila
