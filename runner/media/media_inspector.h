#pragma once

#include "core/method_channel.h"

#include <string>

namespace vexila::media {

// Read-only queries of a media file. None of them touches the engine's job slots; they may
// run on any thread, several at once.

// The ten facts of `path` in this order: width, height, durationMs, fileBytes, videoMime,
// videoDecodable, audioMime, audioDecodable, hdr, fps. What cannot be read is 0, "" or
// false; it never fails, a file that is not media gives zeros and empty types.
ChannelValue inspect(const std::string &path);

// width, height, durationMs and mime "video/mp4". Throws MediaError "No video track" when
// the file has no video stream (or cannot be opened as media).
ChannelValue probe(const std::string &path);

// Writes a JPEG (quality 80) of the video's frame at 1 s, else at 0 s, turned upright and
// fitted within 256 × 256. Returns whether the file was written; never throws.
bool thumbnail(const std::string &input, const std::string &output);

}  // namespace vexila::media
