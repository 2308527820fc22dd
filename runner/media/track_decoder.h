#pragma once

#include "media/ffmpeg_handles.h"
#include "media/keep_ranges.h"
#include "media/media_source.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vexila::media {

// Demuxes and decodes one stream of a file on its own, so that the video and the
// sound of a burn-in can each seek to the ranges they need. Times are microseconds
// on the file's timeline, whose zero is the file's start time.
class TrackDecoder {
 public:
  // Opens the first stream of `type` (video or audio) with `threads` decoding threads
  // (0: as many as useful). Throws MediaError (source domain) when the file cannot be
  // opened; hasStream() is false when it has no such stream.
  TrackDecoder(const std::string &path, AVMediaType type, int threads);

  bool hasStream() const { return _stream != nullptr; }
  const AVStream *stream() const { return _stream; }
  const AVCodecContext *codec() const { return _codec.get(); }
  // The file's duration in milliseconds, 0 when unknown.
  std::int64_t fileDurationMs() const { return _source.durationMs(); }

  // Where the stream's samples lie on the timeline.
  TimeSpanUs span() const;
  // Time of a decoded frame, from its best-effort timestamp; nullopt when it has none.
  std::optional<std::int64_t> frameTimeUs(const AVFrame *frame) const;

  // The next decoded frame; false once the stream is exhausted. Undecodable packets
  // are skipped, as players do; a read failure throws MediaError.
  bool decodeNext(AVFrame *frame);
  // Restarts decoding at the last key frame at or before timeUs; a time at or before the
  // stream's start restarts it from its first packet.
  void seek(std::int64_t timeUs);
  // Time of the last key frame at or before timeUs, from the file's index.
  std::optional<std::int64_t> keyFrameBeforeUs(std::int64_t timeUs) const;

 private:
  std::int64_t toStreamTime(std::int64_t timeUs) const;
  void readOnlyThisStream();
  void rewind();

  std::string _path;
  AVMediaType _type;
  MediaSource _source;
  AVStream *_stream = nullptr;
  CodecContextPtr _codec;
  PacketPtr _packet;
  std::int64_t _originUs = 0;
  bool _draining = false;
  bool _readAny = false;  // whether the demuxer has moved from where it opened
};

}  // namespace vexila::media
