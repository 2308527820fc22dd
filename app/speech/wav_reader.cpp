/*
 * Reads a RIFF/WAVE byte array and returns its audio as floats. It walks the chunks from byte 12
 * and requires a `fmt ` chunk before the `data` chunk. The format must be PCM, mono, 16 kHz and
 * 16-bit. Each failure throws WavFormatError with a message for the user.
 */
#include "speech/wav_reader.h"

#include <QString>

#include <cstdint>
#include <cstring>

namespace vexila {

namespace {

constexpr qsizetype kChunkHeaderBytes = 8;
constexpr qsizetype kFmtFieldsBytes = 16;

uint16_t readU16(const char *at) {
  uint8_t b[2];
  std::memcpy(b, at, 2);
  // RIFF fields are little-endian, so they are assembled byte by byte regardless of host order.
  return uint16_t(b[0] | (b[1] << 8));
}

uint32_t readU32(const char *at) {
  uint8_t b[4];
  std::memcpy(b, at, 4);
  return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}

[[noreturn]] void fail(const QString &message) { throw WavFormatError(message.toStdString()); }

void checkFormat(const char *fields) {
  const uint16_t tag = readU16(fields);
  const uint16_t channels = readU16(fields + 2);
  const uint32_t rate = readU32(fields + 4);
  // The bits field sits at offset 14, after the byte rate and block align.
  const uint16_t bits = readU16(fields + 14);
  if (tag != 1 || channels != 1 || rate != 16000 || bits != 16) {
    fail(QStringLiteral("Cần WAV PCM 16-bit mono 16 kHz (file: format=%1, ch=%2, %3 Hz, %4-bit)")
             .arg(tag)
             .arg(channels)
             .arg(rate)
             .arg(bits));
  }
}

std::vector<float> samplesOf(const char *data, qsizetype bytes) {
  // An odd trailing byte is dropped.
  std::vector<float> samples(size_t(bytes / 2));
  // Dividing by 32768 maps -32768 to -1.0 and 32767 to just under 1.
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = float(int16_t(readU16(data + 2 * i))) / 32768.0f;
  return samples;
}

}  // namespace

std::vector<float> readWav16kMono(const QByteArray &bytes) {
  if (bytes.size() < 24 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
    fail(QStringLiteral("Không phải file WAV"));
  bool sawFormat = false;
  qint64 offset = 12;
  // The loop only reads a chunk whose full 8-byte header is inside the array.
  while (offset + kChunkHeaderBytes <= bytes.size()) {
    const char *header = bytes.constData() + offset;
    const QByteArray id(header, 4);
    const qint64 size = readU32(header + 4);
    // Truncated files declare more than they hold, so every read uses the smaller of the declared
    // and present sizes.
    const qint64 available = bytes.size() - offset - kChunkHeaderBytes;
    const char *data = header + kChunkHeaderBytes;
    if (id == "fmt ") {
      // A format chunk too short to hold its fields cannot describe PCM audio.
      if (std::min(size, available) < kFmtFieldsBytes) fail(QStringLiteral("Không phải file WAV"));
      checkFormat(data);
      sawFormat = true;
    } else if (id == "data") {
      if (!sawFormat) fail(QStringLiteral("Thiếu chunk fmt"));
      return samplesOf(data, qsizetype(std::min(size, available)));
    }
    // Chunks are padded to an even length, so an odd size skips one extra byte.
    offset += kChunkHeaderBytes + size + (size & 1);
  }
  fail(QStringLiteral("Không tìm thấy dữ liệu âm thanh"));
}

}  // namespace vexila
