#pragma once

#include "core/method_channel.h"

#include <QObject>

#include <cstdint>
#include <optional>
#include <string>

namespace vexila {

// How the gallery's stand-in media engine answers: the gallery shows jobs mid-way and
// failed, which the real engine cannot be held in.
struct EngineScript {
  int64_t width = 1920;
  int64_t height = 1080;
  int64_t durationMs = 42'000;
  std::optional<std::string> probeError;   // an error code for "probe"
  std::optional<int64_t> progress;         // the running job's percent; none: unknown
  std::optional<std::string> burnInError;  // an error code for "burnIn"; else it runs on
};

// Answers the calls on the media channel as `script` says, for as long as it lives; then the
// handler it replaced answers again. Audio extraction and burn-in run until they are
// cancelled (unless the script fails them), so the page stays at that step.
class ScriptedEngine : public QObject {
 public:
  ScriptedEngine(const EngineScript &script, QObject *parent);
  ~ScriptedEngine() override;

 private:
  MethodCallHandler _replaced;
};

}  // namespace vexila
