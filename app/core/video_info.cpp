#include "core/video_info.h"

#include "core/reply_fields.h"

VideoInfo VideoInfo::fromMap(const ChannelValue &map) {
  requireMap(map, "inspect");
  VideoInfo info;
  info.durationMs = requireInt(map, "durationMs");
  info.fileBytes = requireNumberTruncated(map, "fileBytes");
  info.videoMime = QString::fromStdString(requireString(map, "videoMime"));
  info.videoDecodable = requireBool(map, "videoDecodable");
  info.audioMime = QString::fromStdString(requireString(map, "audioMime"));
  info.audioDecodable = requireBool(map, "audioDecodable");
  info.hdr = optionalBool(map, "hdr").value_or(false);
  requireInt(map, "width");
  requireInt(map, "height");
  optionalInt(map, "fps");
  return info;
}
