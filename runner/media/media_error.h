#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

namespace vexila::media {

// Where a failure comes from; the channel classifies failures by domain and code.
namespace domain {
inline constexpr const char *posix = "posix";      // code: errno
inline constexpr const char *ffmpeg = "ffmpeg";    // code: an AVERROR value
inline constexpr const char *source = "source";    // the source could not be demuxed or decoded
inline constexpr const char *engine = "morvelin";  // the engine's own failures (codes below)
}  // namespace domain

namespace engine_code {
inline constexpr int64_t noVideoTrack = 1;
inline constexpr int64_t cancelled = 2;
inline constexpr int64_t noAudioTrack = 3;
}  // namespace engine_code

// A failure of a media operation: domain, code, description and the failure that caused it.
class MediaError : public std::exception {
 public:
  MediaError(std::string domain, int64_t code, std::string message,
             std::shared_ptr<const MediaError> underlying = nullptr);

  static MediaError posix(int errnum, const std::string &context);
  static MediaError ffmpeg(int averror, const std::string &context);
  // A demux or decode failure of the source, optionally caused by `underlying`.
  static MediaError source(const std::string &message, std::shared_ptr<const MediaError> underlying = nullptr);
  static MediaError noVideoTrack();
  static MediaError noAudioTrack();
  static MediaError cancelled();

  const std::string &domain() const { return _domain; }
  int64_t code() const { return _code; }
  const std::string &message() const { return _message; }
  const MediaError *underlying() const { return _underlying.get(); }
  bool is(const char *domain, int64_t code) const { return _domain == domain && _code == code; }
  const char *what() const noexcept override { return _message.c_str(); }

 private:
  std::string _domain;
  int64_t _code;
  std::string _message;
  std::shared_ptr<const MediaError> _underlying;
};

// Whether the failure, or any failure under it, is "no space left on device"
// (errno 28, or FFmpeg's AVERROR(ENOSPC)).
bool isNoSpace(const MediaError &error);

// The text of an FFmpeg error code.
std::string ffmpegErrorText(int averror);

}  // namespace vexila::media
