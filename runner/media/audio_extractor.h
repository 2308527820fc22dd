#pragma once

#include "media/media_job.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace vexila::media {

class MediaError;

// Decodes the first audio stream of a media file into the raw audio file the speech
// recogniser reads: headerless float32 little-endian samples, mono, 16 kHz. Buffers are
// streamed to the file one by one; memory does not grow with the length of the source.
class AudioExtractor : public MediaJob {
 public:
  static constexpr int sampleRate = 16000;

  AudioExtractor(std::string input, std::string output);

  // Returns the number of samples written; throws MediaError. A failed or cancelled run
  // leaves what it wrote; one that fails before decoding starts does not touch `output`.
  int64_t run();

  // Runs `run` on a worker and completes with the sample count or the classified failure.
  void start(QThreadPool &workers, JobCompletion done) override;
  int progress() const override { return _progress.load(); }
  void cancel() override { _cancelled.store(true); }

  // The error reply of a failed run: "cancelled", "no_audio", "no_space",
  // "unsupported_input" or "extract_failed", first match wins.
  static MethodReply failureReply(const MediaError &failure, bool cancelled);

 private:
  std::string _input;
  std::string _output;
  std::atomic_bool _cancelled{false};
  std::atomic_int _progress{0};
};

}  // namespace vexila::media
