#pragma once

#include <QString>

// The facts of a video that the media engine's inspection reports.
struct VideoInfo {
  qint64 durationMs = 0;
  qint64 fileBytes = 0;
  QString videoMime;  // "" when the file has no video track
  bool videoDecodable = false;
  QString audioMime;  // "" when the file has no audio track
  bool audioDecodable = false;
  bool hdr = false;
};
