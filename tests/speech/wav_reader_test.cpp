/*
 * Checks readWav16kMono on WAV bytes built here. The builders write little-endian fields, pad odd
 * chunks and may declare a chunk size that differs from its data. The tests cover reading samples
 * past other chunks, a data chunk shorter than declared, and the exact error message for each
 * rejected layout.
 */
#include "speech/wav_reader.h"

#include <QtEndian>

#include <gtest/gtest.h>

using namespace vexila;

namespace {

// Little-endian, as every RIFF field is.
QByteArray u16(uint16_t v) {
  QByteArray b(2, 0);
  qToLittleEndian(v, b.data());
  return b;
}

QByteArray u32(uint32_t v) {
  QByteArray b(4, 0);
  qToLittleEndian(v, b.data());
  return b;
}

// The declared size is passed in separately, so a test can state a size that differs from the
// data. Odd-sized data gets one zero pad byte, as RIFF chunks are word-aligned.
QByteArray chunk(const QByteArray &id, const QByteArray &data, uint32_t declared) {
  QByteArray out = id + u32(declared) + data;
  if (data.size() % 2) out += '\0';
  return out;
}

QByteArray fmtChunk(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
  // Byte rate and block align follow from the other fields: 16000 Hz mono 16-bit gives 32000 bytes
  // per second and 2 bytes per frame.
  const QByteArray data =
      u16(tag) + u16(channels) + u32(rate) + u32(rate * channels * bits / 8) + u16(channels * bits / 8) + u16(bits);
  return chunk("fmt ", data, uint32_t(data.size()));
}

// The RIFF size counts the 4-byte "WAVE" tag plus the chunks.
QByteArray riff(const QByteArray &chunks) { return "RIFF" + u32(uint32_t(4 + chunks.size())) + "WAVE" + chunks; }

QByteArray pcm(std::initializer_list<int16_t> samples) {
  QByteArray out;
  for (int16_t s : samples) out += u16(uint16_t(s));
  return out;
}

std::string errorOf(const QByteArray &bytes) {
  try {
    readWav16kMono(bytes);
  } catch (const WavFormatError &e) {
    return e.what();
  }
  return "no error";
}

TEST(ReadWav16kMono, ReadsSamplesSkippingOtherChunks) {
  // Samples are scaled by 1/32768: 16384 gives 0.5, -32768 gives -1.0, and 32767 stays just below
  // 1.
  const QByteArray data = pcm({0, 16384, -32768, 32767});
  const QByteArray wav =
      riff(chunk("LIST", "abc", 3) + fmtChunk(1, 1, 16000, 16) + chunk("data", data, uint32_t(data.size())));
  const std::vector<float> samples = readWav16kMono(wav);
  EXPECT_EQ(samples, (std::vector<float>{0.0f, 0.5f, -1.0f, 32767.0f / 32768.0f}));
}

TEST(ReadWav16kMono, DataChunkLongerThanFileGivesWhatIsThere) {
  const QByteArray data = pcm({100, 200, 300}) + QByteArray(1, 7);  // a stray half sample
  // A size of 1000 is declared but only 7 bytes follow; the 3 whole samples are read and the odd
  // byte dropped.
  const QByteArray wav = riff(fmtChunk(1, 1, 16000, 16) + "data" + u32(1000) + data);
  EXPECT_EQ(readWav16kMono(wav).size(), 3u);
}

TEST(ReadWav16kMono, ExactMessages) {
  const QByteArray data = pcm({1, 2});
  struct Case {
    const char *what;
    QByteArray bytes;
    std::string message;
  };
  const Case cases[] = {
      {"23 bytes", riff(QByteArray(11, 0)), "Không phải file WAV"},
      {"not RIFF", "RIFX" + riff(fmtChunk(1, 1, 16000, 16)).mid(4), "Không phải file WAV"},
      {"not WAVE", riff(fmtChunk(1, 1, 16000, 16)).replace(8, 4, "AVI "), "Không phải file WAV"},
      {"22050 Hz", riff(fmtChunk(1, 1, 22050, 16) + chunk("data", data, 4)),
       "Cần WAV PCM 16-bit mono 16 kHz (file: format=1, ch=1, 22050 Hz, 16-bit)"},
      {"stereo", riff(fmtChunk(1, 2, 16000, 16) + chunk("data", data, 4)),
       "Cần WAV PCM 16-bit mono 16 kHz (file: format=1, ch=2, 16000 Hz, 16-bit)"},
      {"float", riff(fmtChunk(3, 1, 16000, 32) + chunk("data", data, 4)),
       "Cần WAV PCM 16-bit mono 16 kHz (file: format=3, ch=1, 16000 Hz, 32-bit)"},
      {"data first", riff(chunk("data", data, 4) + fmtChunk(1, 1, 16000, 16)), "Thiếu chunk fmt"},
      {"no data", riff(fmtChunk(1, 1, 16000, 16) + chunk("LIST", "ab", 2)), "Không tìm thấy dữ liệu âm thanh"},
      {"short fmt", riff(chunk("fmt ", QByteArray(8, 1), 8) + chunk("data", data, 4)), "Không phải file WAV"},
      {"huge skipped chunk",
       riff(fmtChunk(1, 1, 16000, 16) + chunk("JUNK", "ab", 0xFFFFFFF0u) + chunk("data", data, 4)),
       "Không tìm thấy dữ liệu âm thanh"},
  };
  for (const Case &c : cases) EXPECT_EQ(errorOf(c.bytes), c.message) << c.what;
  EXPECT_EQ(riff(QByteArray(11, 0)).size(), 23);
}

}  // namespace
