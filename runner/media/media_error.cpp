/*
 * Builds MediaError values for each failure domain, with messages of the form "context: system
 * text", and walks the cause chain to spot a full disk.
 */
#include "media/media_error.h"

#include <cerrno>
#include <cstring>

extern "C" {
#include <libavutil/error.h>
}

namespace vexila::media {

MediaError::MediaError(std::string domain, int64_t code, std::string message,
                       std::shared_ptr<const MediaError> underlying)
    : _domain(std::move(domain)), _code(code), _message(std::move(message)), _underlying(std::move(underlying)) {}

MediaError MediaError::posix(int errnum, const std::string &context) {
  // The text from std::strerror is copied into the message at once, because its buffer may be
  // reused by a later call.
  return MediaError(domain::posix, errnum, context + ": " + std::strerror(errnum));
}

MediaError MediaError::ffmpeg(int averror, const std::string &context) {
  return MediaError(domain::ffmpeg, averror, context + ": " + ffmpegErrorText(averror));
}

MediaError MediaError::source(const std::string &message, std::shared_ptr<const MediaError> underlying) {
  // Source failures all share code 1; they differ only by message and cause.
  return MediaError(domain::source, 1, message, std::move(underlying));
}

MediaError MediaError::noVideoTrack() {
  return MediaError(domain::engine, engine_code::noVideoTrack, "No video track");
}

MediaError MediaError::noAudioTrack() {
  return MediaError(domain::engine, engine_code::noAudioTrack, "No audio track");
}

MediaError MediaError::cancelled() { return MediaError(domain::engine, engine_code::cancelled, "cancelled"); }

bool isNoSpace(const MediaError &error) {
  // Follows underlying() until null, so a full disk is found however deeply it is wrapped.
  for (const MediaError *e = &error; e; e = e->underlying()) {
    if (e->is(domain::posix, ENOSPC) || e->is(domain::ffmpeg, AVERROR(ENOSPC))) return true;
  }
  return false;
}

std::string ffmpegErrorText(int averror) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(averror, text, sizeof text);
  return text;
}

}  // namespace vexila::media
