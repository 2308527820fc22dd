#pragma once

#include "core/method_channel.h"

#include <QString>

#include <cstdint>

namespace vexila {

// The facts of a video that the input check reads, built from the engine's "inspect" reply.
struct VideoInfo {
  int64_t durationMs = 0;
  int64_t fileBytes = 0;
  QString videoMime;  // "" when the file has no video track
  bool videoDecodable = false;
  QString audioMime;  // "" when the file has no audio track
  bool audioDecodable = false;
  bool hdr = false;

  // Reads an "inspect" reply. Also requires integer "width" and "height" and an integer or
  // null "fps" without keeping them. Throws JsonTypeError for a missing key or a wrong type.
  static VideoInfo fromMap(const ChannelValue &map);
};

}  // namespace vexila
