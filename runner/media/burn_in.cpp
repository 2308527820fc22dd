/*
 * Turns a burn-in request from the method channel into an MP4. parseBurnInRequest reads the
 * arguments, and makePlan derives the stitched parts, render size, fill and encoding from the
 * source. BurnIn::run then steps through output frames at the output rate: it fits each source
 * picture, draws the active cue over it and writes it, while AudioStitcher writes sound up to each
 * frame's end time. Failures become ChannelError with a channel code, and once writing has
 * started, a failure removes the partial output. start runs the job on a QThreadPool worker, and
 * progress and cancellation pass between threads through atomics.
 */
#include "media/burn_in.h"

#include "core/json_read.h"
#include "media/audio_track_reader.h"
#include "media/frame_fitter.h"
#include "media/media_error.h"
#include "media/mp4_writer.h"
#include "media/video_track_reader.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>

namespace vexila::media {
namespace {

using Json = ChannelValue;

// H.264 levels stop at 8192 × 4320; beyond 16384 no encoder of ours takes the size.
constexpr int kLargestSide = 16384;
// Sound is read and encoded in pieces of at most this many samples.
constexpr int kAudioChunk = 4096;

// Every argument error surfaces as JsonTypeError with a "burnIn: " prefix.
[[noreturn]] void invalidArgument(const std::string &what) { throw JsonTypeError("burnIn: " + what); }

[[noreturn]] void fail(const char *code, const std::string &message) { throw ChannelError(code, message); }

std::int64_t wholeMs(const Json &value, const std::string &what) {
  if (!value.is_number()) invalidArgument(what + " must be a number");
  // Integers are taken as they are; fractional values are rounded through roundHalfAway.
  return value.is_number_integer() ? value.get<std::int64_t>() : roundHalfAway(value.get<double>());
}

std::vector<CueSpan> parseCues(const Json &arguments) {
  const auto found = arguments.find("cues");
  // A missing or non-array cues value, or any entry that is not an object, drops all cues instead
  // of failing. Only a list of objects with an incomplete cue throws.
  if (found == arguments.end() || !found->is_array()) return {};
  for (const Json &cue : *found)
    if (!cue.is_object()) return {};
  std::vector<CueSpan> cues;
  for (const Json &cue : *found) {
    const auto path = cue.find("path");
    if (path == cue.end() || !path->is_string()) invalidArgument("a cue has no path");
    if (!cue.contains("startMs") || !cue.contains("endMs")) invalidArgument("a cue has no span");
    cues.push_back({path->get<std::string>(), wholeMs(cue["startMs"], "startMs"), wholeMs(cue["endMs"], "endMs")});
  }
  return cues;
}

std::optional<std::vector<KeepRange>> parseKeep(const Json &arguments) {
  const auto found = arguments.find("keep");
  if (found == arguments.end() || !found->is_array()) return std::nullopt;
  std::vector<KeepRange> keep;
  for (const Json &range : *found) {
    // Elements after the second in a range are ignored.
    if (!range.is_array() || range.size() < 2) invalidArgument("a keep range needs two numbers");
    keep.push_back({wholeMs(range[0], "keep start"), wholeMs(range[1], "keep end")});
  }
  return keep;
}

std::optional<OutputFrame> parseFrame(const Json &arguments) {
  const auto width = arguments.find("width"), height = arguments.find("height"), fill = arguments.find("fill");
  // The frame is all or nothing: if width, height or fill is missing or of the wrong type, there
  // is no frame.
  if (width == arguments.end() || height == arguments.end() || fill == arguments.end()) return std::nullopt;
  if (!width->is_number_integer() || !height->is_number_integer() || !fill->is_string()) return std::nullopt;
  const auto side = [](const Json &value) {
    // Clamping before the int cast keeps huge values from wrapping into a plausible size; they
    // stay just outside the accepted range.
    return static_cast<int>(std::clamp<std::int64_t>(value.get<std::int64_t>(), -1, kLargestSide + 1));
  };
  return OutputFrame{side(*width), side(*height), fill->get<std::string>()};
}

std::optional<int> parseShortSide(const Json &arguments) {
  const auto found = arguments.find("shortSide");
  if (found == arguments.end() || !found->is_number_integer()) return std::nullopt;
  return static_cast<int>(std::clamp<std::int64_t>(found->get<std::int64_t>(), -1, kLargestSide + 1));
}

// Everything decided before the first frame is made.
struct Plan {
  std::vector<StitchPart> parts;
  std::int64_t durationUs = 0;
  int orientation = 1;
  PixelSize render;
  Fill fill = Fill::Stretch;
  VideoEncoding video;
};

// The source's colour description, with a guess by size where it is missing (HD
// sources are BT.709, smaller ones BT.601), so that the cue pictures are converted
// with the matrix players will use.
void describeColours(const AVCodecParameters *source, VideoEncoding &video) {
  // Either side counts, so a 1280×536 source is treated as HD.
  const bool hd = source->height >= 720 || source->width >= 1280;
  video.colorSpace = source->color_space != AVCOL_SPC_UNSPECIFIED ? source->color_space
                     : hd                                         ? AVCOL_SPC_BT709
                                                                  : AVCOL_SPC_SMPTE170M;
  video.primaries = source->color_primaries != AVCOL_PRI_UNSPECIFIED ? source->color_primaries
                    : hd                                             ? AVCOL_PRI_BT709
                                                                     : AVCOL_PRI_SMPTE170M;
  video.transfer = source->color_trc != AVCOL_TRC_UNSPECIFIED ? source->color_trc
                   : hd                                       ? AVCOL_TRC_BT709
                                                              : AVCOL_TRC_SMPTE170M;
}

Plan makePlan(const BurnInRequest &request, const VideoTrackReader &video) {
  Plan plan;
  // Without keep ranges, the whole file from 0 to its duration is kept.
  const std::vector<KeepRange> ranges = request.keep.value_or(std::vector<KeepRange>{{0, video.fileDurationMs()}});
  plan.parts = stitchParts(ranges, video.span());
  plan.durationUs = stitchedDurationUs(plan.parts);
  const DisplaySize display = displaySize(video.stream());
  plan.orientation = orientationForRotation(displayRotation(video.stream()));
  plan.render = renderSize({int(display.width), int(display.height)}, request.frame, request.shortSide);
  // Without a frame, the picture is stretched to the render size.
  plan.fill = request.frame ? fillFromName(request.frame->fill) : Fill::Stretch;
  plan.video.size = plan.render;
  plan.video.fps = outputFrameRate(nominalFps(video.stream()));
  describeColours(video.stream()->codecpar, plan.video);
  return plan;
}

// Lays the sound of each kept range under its picture: output sample o of a part
// is source sample (part's first source sample + o − part's first output sample),
// so every part starts exactly with its picture and no drift carries over.
class AudioStitcher {
 public:
  AudioStitcher(const std::vector<StitchPart> &parts, std::int64_t durationUs, AudioTrackReader &reader)
      : _parts(parts),
        _reader(reader),
        _rate(reader.sampleRate()),
        _total(toSamples(durationUs)),
        _buffers(reader.channelLayout().nb_channels, std::vector<float>(kAudioChunk)) {}

  void writeUntil(std::int64_t timeUs, Mp4Writer &writer) {
    // Capping at _total keeps the sound from running past the stitched duration when a frame time
    // rounds beyond it.
    const std::int64_t target = std::min(_total, toSamples(timeUs));
    std::vector<float *> channels;
    for (auto &buffer : _buffers) channels.push_back(buffer.data());
    while (_done < target) {
      while (_done >= partEnd(_part)) ++_part;
      const std::int64_t partStart = toSamples(_parts[_part].outStartUs);
      // The piece ends at the first of: the target, the part's end, or one chunk.
      const int count = int(std::min<std::int64_t>({target, partEnd(_part), _done + kAudioChunk}) - _done);
      // Example at 48 kHz: for a part with srcStartUs 5,000,000 and outStartUs 2,000,000, output
      // sample 100,000 reads source sample 240,000 + (100,000 − 96,000) = 244,000.
      _reader.read(toSamples(_parts[_part].srcStartUs) + (_done - partStart), count, channels.data());
      writer.writeAudio(channels.data(), count);
      _done += count;
    }
  }

 private:
  std::int64_t toSamples(std::int64_t timeUs) const { return roundHalfAway(double(timeUs) * _rate / 1e6); }
  std::int64_t partEnd(std::size_t part) const {
    // Each part ends at the next part's start in samples, so rounding leaves no gap or overlap
    // between parts. The last part ends at _total.
    return part + 1 < _parts.size() ? toSamples(_parts[part + 1].outStartUs) : _total;
  }

  const std::vector<StitchPart> &_parts;
  AudioTrackReader &_reader;
  int _rate;
  std::int64_t _total;
  std::vector<std::vector<float>> _buffers;
  std::int64_t _done = 0;
  std::size_t _part = 0;
};

// Only what this job may have written is removed: a device or a folder at the
// output path stays untouched.
void removeOutput(const std::string &path) {
  std::error_code error;
  // symlink_status does not follow links, so a symlink at the path is removed itself rather than
  // its target. A missing path reports an error and nothing is done.
  const auto status = std::filesystem::symlink_status(path, error);
  if (error) return;
  if (std::filesystem::is_regular_file(status) || std::filesystem::is_symlink(status))
    std::filesystem::remove(path, error);
}

std::int64_t fileSize(const std::string &path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  // A size that cannot be read is reported as 0 instead of failing the reply.
  return error ? 0 : static_cast<std::int64_t>(size);
}

}  // namespace

BurnInRequest parseBurnInRequest(const Json &arguments) {
  BurnInRequest request;
  request.input = requireString(arguments, "input").toStdString();
  request.output = requireString(arguments, "output").toStdString();
  request.cues = parseCues(arguments);
  request.keep = parseKeep(arguments);
  request.frame = parseFrame(arguments);
  request.shortSide = parseShortSide(arguments);
  return request;
}

BurnIn::BurnIn(BurnInRequest request) : _request(std::move(request)) {}

Json BurnIn::run() {
  const auto started = std::chrono::steady_clock::now();
  std::unique_ptr<VideoTrackReader> video;
  std::unique_ptr<AudioTrackReader> audio;
  // Failure to open the input is reported as unsupported_input. A file without sound still goes
  // on, with audio left null.
  try {
    video = std::make_unique<VideoTrackReader>(_request.input);
    audio = AudioTrackReader::open(_request.input);
  } catch (const MediaError &failure) {
    fail("unsupported_input", failure.message());
  }
  const Plan plan = makePlan(_request, *video);
  if (plan.parts.empty()) fail("export_failed", "The kept ranges hold no video");

  const PixelSize render = plan.render;
  // The size is checked before the writer is built, so an impossible size fails as encoder_failed
  // without touching the output path.
  if (render.width < 2 || render.height < 2 || render.width > kLargestSide || render.height > kLargestSide)
    fail("encoder_failed", "Unsupported output size");
  std::optional<AudioEncoding> sound;
  if (audio) sound = AudioEncoding{audio->sampleRate(), audio->channelLayout().nb_channels};
  std::unique_ptr<Mp4Writer> writer;
  try {
    writer = std::make_unique<Mp4Writer>(plan.video, sound);
  } catch (const MediaError &failure) {
    fail("encoder_failed", failure.message());
  }

  // An existing file at the output path is removed before writing, so that no stale file stays
  // there if the job fails.
  removeOutput(_request.output);
  try {
    // Checking cancellation inside the try sends it through the same clean-up as other failures.
    if (_cancelled) throw MediaError::cancelled();
    writer->open(_request.output);
    FrameFitter fitter(plan.orientation, render, plan.fill);
    CueOverlay overlay(_request.cues, render, plan.video.colorSpace);
    std::optional<AudioStitcher> stitcher;
    if (audio) stitcher.emplace(plan.parts, plan.durationUs, *audio);

    const int fps = plan.video.fps;
    // The frame count rounds up. Example: 10,010,000 µs at 30 fps gives (300,300,000 + 999,999) /
    // 1,000,000 = 301 frames.
    const std::int64_t frames = (plan.durationUs * fps + 999'999) / 1'000'000;
    std::size_t part = 0;
    video->jumpTo(plan.parts[0].srcStartUs);
    for (std::int64_t n = 0; n < frames; ++n) {
      if (_cancelled) throw MediaError::cancelled();
      // Integer time of frame n. At 30 fps, frame 1 is at 33,333 µs.
      const std::int64_t timeUs = n * 1'000'000 / fps;
      while (timeUs >= plan.parts[part].outEndUs()) video->jumpTo(plan.parts[++part].srcStartUs);
      const AVFrame *source = video->frameAt(plan.parts[part].sourceTimeAt(timeUs));
      if (!source) throw MediaError::source("The video stream holds no picture");
      AVFrame *picture = fitter.fit(source);
      overlay.drawAt(picture, roundHalfAway(timeUs / 1000.0));
      writer->writeVideo(picture);
      // Sound is written up to the end of this frame's time, so both streams advance together
      // frame by frame.
      if (stitcher) stitcher->writeUntil((n + 1) * 1'000'000 / fps, *writer);
      // Capped at 99, so 100 appears only after finish succeeds.
      _progress = int(std::min<std::int64_t>(99, (n + 1) * 100 / frames));
    }
    // Tops up the sound to the full duration in case the last frame's integer end time falls short
    // of it.
    if (stitcher) stitcher->writeUntil(plan.durationUs, *writer);
    writer->finish();
  } catch (const std::exception &failure) {
    // The writer is destroyed first, and then the partial file is removed.
    writer.reset();
    removeOutput(_request.output);
    // A cancel request takes precedence over whatever exception it caused.
    if (_cancelled) fail("cancelled", "cancelled");
    const auto *mediaFailure = dynamic_cast<const MediaError *>(&failure);
    if (mediaFailure && isNoSpace(*mediaFailure)) fail("no_space", failure.what());
    fail("export_failed", failure.what());
  }
  _progress = 100;

  const auto elapsed = std::chrono::steady_clock::now() - started;
  Json reply = Json::object();
  reply["elapsedMs"] = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
  reply["durationMs"] = roundHalfAway(plan.durationUs / 1000.0);
  reply["fileSizeBytes"] = fileSize(_request.output);
  reply["videoEncoder"] = writer->videoEncoderName();
  reply["audioEncoder"] = writer->audioEncoderName();
  return reply;
}

void BurnIn::start(QThreadPool &workers, JobCompletion done) {
  // The task holds a shared pointer to the job, so the job stays alive until done has been called,
  // even if the caller drops its own reference.
  auto self = std::static_pointer_cast<BurnIn>(shared_from_this());
  workers.start([self, done = std::move(done)] {
    try {
      done(MethodReply::value(self->run()));
    } catch (const ChannelError &failure) {
      done(MethodReply::error(failure.code(), failure.message()));
    } catch (const std::exception &failure) {
      // Any other exception maps to cancelled when a cancel was requested, and to export_failed
      // otherwise.
      done(MethodReply::error(self->_cancelled ? "cancelled" : "export_failed", failure.what()));
    }
  });
}

}  // namespace vexila::media
