#pragma once

#include "core/segment.h"

#include <QString>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace vexila {

// What one finished recognition run yields.
struct TranscribeResult {
  Segments segments;  // trimmed texts, no keywords, no translation
  Segments words;     // one per recognised word, texts as the engine gave them
  qint64 loadMs = 0;
  qint64 runMs = 0;
  QString lang;  // empty when the engine reported none
};

// The engine could not be opened or called, or reported a failure; what() is
// the loader's or the engine's text.
class TranscribeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The engine refused the model file: the machine lacked the memory for it, or the file is
// damaged (any other reason the engine gives).
class ModelLoadError : public TranscribeError {
 public:
  using TranscribeError::TranscribeError;
  bool outOfMemory() const;
};

// Everything one engine call needs, owned by the call.
struct TranscribeRequest {
  std::string engineLibrary;  // file name looked up by the dynamic loader, or a path
  int maxSegmentChars = 0;    // 0: no limit
  std::string modelPath;
  std::vector<float> samples;  // mono, 16 kHz
  int threads = 1;
  std::string vadModelPath;  // empty: no voice activity detection
  std::string language;      // "vi", "en", … or "auto"
  bool translate = false;
};

// The engine library new requests name: "libMorvelinWhisper.so", found through
// the application's run path. Tests point it at a stand-in.
const std::string &speechEngineLibrary();
void setSpeechEngineLibrary(const std::string &nameOrPath);

// Opens the engine, runs one recognition on the calling thread and closes the
// engine again. The engine writes the percent done into `progressCell` and stops
// early once `cancelFlag` is non-zero; both must stay valid until this returns.
// Throws TranscribeError, or JsonTypeError / nlohmann::json::exception for a
// malformed answer.
TranscribeResult runTranscription(const TranscribeRequest &request, int32_t *progressCell, int32_t *cancelFlag);

// The engine's JSON answer as a result; "error" becomes a TranscribeError, a ModelLoadError
// when the engine could not load the model.
TranscribeResult decodeTranscription(const std::string &json);

}  // namespace vexila
