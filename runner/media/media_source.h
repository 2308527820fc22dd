#pragma once

#include "media/ffmpeg_handles.h"

#include <cstdint>
#include <string>

namespace vexila::media {

// An opened media file with its first video and first audio stream (either may be absent).
// Cover pictures attached to audio files do not count as video.
class MediaSource {
 public:
  // Throws MediaError (source domain) when the file cannot be opened as media.
  explicit MediaSource(const std::string &path);

  AVFormatContext *format() const { return _format.get(); }
  AVStream *videoStream() const { return _video; }
  AVStream *audioStream() const { return _audio; }
  // The file's duration in milliseconds, rounded half away from zero; 0 when unknown.
  int64_t durationMs() const;
  // The duration in seconds; a negative value when unknown.
  double durationSeconds() const;

 private:
  FormatContextPtr _format;
  AVStream *_video = nullptr;
  AVStream *_audio = nullptr;
};

// Opens a decoder for `stream`; throws MediaError (source domain) when none opens.
CodecContextPtr openDecoder(const AVStream *stream, int threads = 1);

struct DisplaySize {
  int64_t width = 0;
  int64_t height = 0;
};

// The stored picture size turned by the stream's display matrix: a landscape frame with a
// quarter-turn reads as portrait.
DisplaySize displaySize(const AVStream *stream);

// The clockwise turn in degrees (0, 90, 180 or 270) that shows the stored picture upright.
int displayRotation(const AVStream *stream);

// The stream's nominal frame rate rounded half away from zero; 0 when unknown.
int64_t nominalFps(const AVStream *stream);

}  // namespace vexila::media
