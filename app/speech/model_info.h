#pragma once

#include <QString>

namespace vexila {

// One entry of the speech-model catalogue. `file` is the key of the entry everywhere
// (settings, download maps) and the name of the model file in the data directory.
struct ModelInfo {
  QString file;
  QString label;   // short Vietnamese name shown to the user
  QString url;     // download address
  QString sha256;  // lower-case hexadecimal digest of the complete file
  qint64 sizeBytes = 0;
  QString note;  // one-line Vietnamese description; empty for the voice-activity model

  bool operator==(const ModelInfo &) const = default;
};

}  // namespace vexila
