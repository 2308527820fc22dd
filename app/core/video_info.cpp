/*
 * Builds VideoInfo from the engine's inspect reply, checking the type of each required key and
 * failing with JsonTypeError otherwise. The file size may arrive as an integer or as a double, and
 * truncatedNumber accepts both.
 */
#include "core/video_info.h"

#include "core/json_read.h"

#include <cmath>

namespace vexila {

namespace {

// Any number, its fraction cut off: the engine may send a size as a double (1.0E9).
qint64 truncatedNumber(const Json &map, const char *key) {
  // requireDouble comes first, so a non-number fails before the integer check.
  const double number = requireDouble(map, key);
  if (map.at(key).is_number_integer()) return requireInt(map, key);
  // Rejects NaN, infinities and magnitudes of 9.2e18 or more before truncating; 1.5e9 becomes
  // 1500000000.
  if (!std::isfinite(number) || std::fabs(number) >= 9.2e18) throw JsonTypeError(std::string(key) + ": out of range");
  return qint64(std::trunc(number));
}

}  // namespace

VideoInfo VideoInfo::fromMap(const ChannelValue &map) {
  requireObject(map, "inspect");
  VideoInfo info;
  info.durationMs = requireInt(map, "durationMs");
  info.fileBytes = truncatedNumber(map, "fileBytes");
  info.videoMime = requireString(map, "videoMime");
  info.videoDecodable = requireBool(map, "videoDecodable");
  info.audioMime = requireString(map, "audioMime");
  info.audioDecodable = requireBool(map, "audioDecodable");
  // A missing hdr key reads as false.
  info.hdr = optionalBool(map, "hdr").value_or(false);
  // Read only to check them; the values are discarded.
  requireInt(map, "width");
  requireInt(map, "height");
  optionalInt(map, "fps");
  return info;
}

}  // namespace vexila
