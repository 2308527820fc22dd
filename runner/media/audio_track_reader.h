#pragma once

#include "media/track_decoder.h"

#include <cstdint>
#include <memory>
#include <string>

extern "C" {
#include <libavutil/audio_fifo.h>
}

namespace vexila::media {

// The sound of a file's first audio stream as planar float samples at the output's
// rate and channel layout, addressed by sample index on the file's timeline (index
// n is at n / sampleRate seconds). Anything the stream does not cover reads as silence,
// so every kept range gets exactly its own length of sound, in step with the picture.
class AudioTrackReader {
 public:
  // None when the file has no audio stream; throws MediaError when it has one that
  // cannot be decoded.
  static std::unique_ptr<AudioTrackReader> open(const std::string &path);
  ~AudioTrackReader();

  int sampleRate() const { return _sampleRate; }
  const AVChannelLayout &channelLayout() const { return _layout; }

  // Writes `count` samples starting at index `first` into one buffer per channel.
  // Reading on from where the last call ended only decodes; any other position seeks.
  void read(std::int64_t first, int count, float *const *channels);

 private:
  explicit AudioTrackReader(const std::string &path);
  bool canReadOn(std::int64_t first) const;
  void seek(std::int64_t first);
  bool decodeChunk();
  void configureResampler(const AVFrame *frame);
  void append(std::int64_t firstSample, const float *const *channels, int count);
  std::int64_t bufferedEnd() const;

  TrackDecoder _track;
  int _sampleRate = 0;
  AVChannelLayout _layout{};
  ResamplerPtr _resampler;
  int _inputRate = 0;
  int _inputFormat = -1;
  AVChannelLayout _inputLayout{};
  AVAudioFifo *_buffer = nullptr;
  FramePtr _frame;
  std::int64_t _bufferStart = 0;  // sample index of the buffer's first sample
  bool _anchored = false;         // whether _bufferStart is known since the last seek
  bool _positioned = false;
  bool _ended = false;
};

}  // namespace vexila::media
