/*
 * Extracts one audio stream to a raw mono float32 file at AudioExtractor::sampleRate. AudioDecoder
 * feeds packets of that stream to the decoder only when it asks for input. Each frame goes through
 * MonoResampler, and RawAudioFile appends the result while the percentage reached is stored for
 * progress(). After the last frame, a null frame drains the resampler. start runs the same on a
 * pool worker and turns the sample count or a caught failure into a MethodReply. cancel is polled
 * between frames.
 */
#include "media/audio_extractor.h"

#include "media/media_error.h"
#include "media/media_source.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace vexila::media {
namespace {

// Samples are written as memory holds them, so the file is only little-endian where floats are
// stored that way.
static_assert(std::endian::native == std::endian::little, "raw audio is written as native float32");

// The output file, created empty (replacing any file there) and closed on every way out.
class RawAudioFile {
 public:
  explicit RawAudioFile(const std::string &path)
      : _fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)) {
    if (_fd < 0) throw MediaError::posix(errno, "Cannot create " + path);
  }
  ~RawAudioFile() { ::close(_fd); }
  RawAudioFile(const RawAudioFile &) = delete;
  RawAudioFile &operator=(const RawAudioFile &) = delete;

  void append(const float *samples, size_t count) {
    const char *bytes = reinterpret_cast<const char *>(samples);
    size_t left = count * sizeof(float);
    while (left > 0) {
      const ssize_t written = ::write(_fd, bytes, left);
      // A write interrupted by a signal is retried; a short write advances and loops for the rest.
      if (written < 0 && errno == EINTR) continue;
      // A zero return would loop forever, so it is reported as EIO.
      if (written <= 0) throw MediaError::posix(written < 0 ? errno : EIO, "Cannot write audio");
      bytes += written;
      left -= size_t(written);
    }
  }

 private:
  int _fd;
};

// Converts decoded frames of any layout, rate and sample format to mono 16 kHz float32,
// rebuilding the converter when the decoder changes its output format mid-stream.
class MonoResampler {
 public:
  MonoResampler() = default;
  ~MonoResampler() { av_channel_layout_uninit(&_layout); }
  MonoResampler(const MonoResampler &) = delete;
  MonoResampler &operator=(const MonoResampler &) = delete;

  // The converted samples of `frame` (nullptr drains what the converter still holds).
  const std::vector<float> &convert(const AVFrame *frame) {
    // The converter is rebuilt only when format, rate or layout differ; a null frame keeps the
    // current one.
    if (frame && !matches(frame)) configure(frame);
    _samples.clear();
    // No frame has arrived yet, so draining yields nothing.
    if (!_context) return _samples;
    const int inputCount = frame ? frame->nb_samples : 0;
    // Upper bound for this input plus what the converter still buffers; the vector is sized to it,
    // then trimmed to what swr_convert produced.
    const int capacity = swr_get_out_samples(_context.get(), inputCount);
    if (capacity <= 0) return _samples;
    _samples.resize(size_t(capacity));
    uint8_t *out[] = {reinterpret_cast<uint8_t *>(_samples.data())};
    const int converted = swr_convert(_context.get(), out, capacity,
                                      frame ? const_cast<const uint8_t **>(frame->extended_data) : nullptr, inputCount);
    if (converted < 0) throw MediaError::ffmpeg(converted, "Cannot resample audio");
    _samples.resize(size_t(converted));
    return _samples;
  }

 private:
  bool matches(const AVFrame *frame) const {
    return _context && frame->format == _format && frame->sample_rate == _rate &&
           av_channel_layout_compare(&frame->ch_layout, &_layout) == 0;
  }

  void configure(const AVFrame *frame) {
    av_channel_layout_uninit(&_layout);
    // A layout of unknown order is replaced by the default for its channel count, so the converter
    // has a layout to downmix from.
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
      av_channel_layout_default(&_layout, frame->ch_layout.nb_channels);
    else
      av_channel_layout_copy(&_layout, &frame->ch_layout);
    _format = frame->format;
    _rate = frame->sample_rate;
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    SwrContext *raw = nullptr;
    // The context is handed to _context before the init check, so a failed init still releases it.
    int result = swr_alloc_set_opts2(&raw, &mono, AV_SAMPLE_FMT_FLT, AudioExtractor::sampleRate, &_layout,
                                     AVSampleFormat(_format), _rate, 0, nullptr);
    _context.reset(raw);
    if (result >= 0) result = swr_init(_context.get());
    if (result < 0) throw MediaError::source("Cannot convert audio: " + ffmpegErrorText(result));
    // The layout compared against later frames is the frame's own, as the decoder reports it.
    av_channel_layout_uninit(&_layout);
    av_channel_layout_copy(&_layout, &frame->ch_layout);
  }

  ResamplerPtr _context;
  AVChannelLayout _layout{};
  int _format = -1;
  int _rate = 0;
  std::vector<float> _samples;
};

// Reads and decodes the source's audio stream frame by frame. Damaged packets are skipped
// as the ffmpeg tool does; a source that yields no audio at all is a decode failure.
class AudioDecoder {
 public:
  AudioDecoder(const MediaSource &source, AVStream *stream)
      : _format(source.format()), _stream(stream), _codec(openDecoder(stream)) {
    // Other streams are discarded, so the demuxer drops their packets instead of returning them.
    for (unsigned i = 0; i < _format->nb_streams; ++i)
      if (_format->streams[i] != stream) _format->streams[i]->discard = AVDISCARD_ALL;
  }

  // The next decoded frame, or nullptr at the end of the stream.
  AVFrame *next() {
    while (true) {
      av_frame_unref(_frame.get());
      // The decoder is asked for a frame first; only when it needs input is one packet read and
      // fed, then it is asked again.
      const int received = avcodec_receive_frame(_codec.get(), _frame.get());
      if (received == 0) {
        _decodedAny = true;
        return _frame.get();
      }
      // Other errors are remembered but do not stop decoding, so a damaged packet is skipped.
      const bool failed = received != AVERROR_EOF && received != AVERROR(EAGAIN);
      if (failed) noteFailure(received);
      // Once draining, EAGAIN cannot be answered with more input, so the stream ends there too.
      if (received == AVERROR_EOF || _draining) return finish();
      feedOnePacket();
    }
  }

  // Seconds of `frame` after the stream's start; negative when unknown.
  double secondsOf(const AVFrame *frame) const {
    if (frame->best_effort_timestamp == AV_NOPTS_VALUE) return -1;
    const int64_t start = _stream->start_time == AV_NOPTS_VALUE ? 0 : _stream->start_time;
    return double(frame->best_effort_timestamp - start) * av_q2d(_stream->time_base);
  }

 private:
  void feedOnePacket() {
    const int read = av_read_frame(_format, _packet.get());
    if (read < 0) {
      // A read error ends the stream: what was decoded up to a damaged tail is kept.
      if (read != AVERROR_EOF) noteFailure(read);
      _draining = true;
      // The null packet switches the decoder to draining: later receives return its buffered
      // frames, then EOF.
      avcodec_send_packet(_codec.get(), nullptr);
      return;
    }
    // Packets of other streams are not sent; the packet is unreferenced either way so it can be
    // reused.
    if (_packet->stream_index == _stream->index) {
      const int sent = avcodec_send_packet(_codec.get(), _packet.get());
      if (sent < 0 && sent != AVERROR(EAGAIN)) noteFailure(sent);
    }
    av_packet_unref(_packet.get());
  }

  void noteFailure(int averror) { _lastFailure = averror; }

  AVFrame *finish() {
    // A failure only matters when nothing at all was decoded; otherwise the audio up to the fault
    // is the result.
    if (!_decodedAny && _lastFailure != 0) {
      auto cause = std::make_shared<const MediaError>(MediaError::ffmpeg(_lastFailure, "decode"));
      throw MediaError::source("Cannot decode audio: " + ffmpegErrorText(_lastFailure), cause);
    }
    return nullptr;
  }

  AVFormatContext *_format;
  AVStream *_stream;
  CodecContextPtr _codec;
  PacketPtr _packet = allocPacket();
  FramePtr _frame = allocFrame();
  bool _draining = false;
  bool _decodedAny = false;
  int _lastFailure = 0;
};

int percentOf(double seconds, double total) {
  // With 30 s reached in a 120 s source this gives 25. An unknown time or length gives 0, and 99
  // is the cap until run stores 100 after the tail.
  if (seconds < 0 || total <= 0) return 0;
  return int(std::min(99.0, std::floor(seconds / total * 100)));
}

}  // namespace

AudioExtractor::AudioExtractor(std::string input, std::string output)
    : _input(std::move(input)), _output(std::move(output)) {}

// Source, decoder, resampler and file are locals, so each is released on return or throw.
int64_t AudioExtractor::run() {
  const MediaSource source(_input);
  AVStream *stream = source.audioStream();
  if (!stream) throw MediaError::noAudioTrack();
  AudioDecoder decoder(source, stream);
  MonoResampler resampler;
  RawAudioFile file(_output);
  const double known = source.durationSeconds();
  // An unknown (negative) duration becomes 0, so progress stays 0. A known duration of zero is
  // raised to 1 ms, so frames past it report 99 rather than 0.
  const double total = known < 0 ? 0 : std::max(known, 0.001);
  int64_t count = 0;
  while (AVFrame *frame = decoder.next()) {
    // Checked once per decoded frame, so cancelling takes effect at the next frame, and the file
    // keeps what was already written.
    if (_cancelled.load()) throw MediaError::cancelled();
    const std::vector<float> &samples = resampler.convert(frame);
    file.append(samples.data(), samples.size());
    count += int64_t(samples.size());
    _progress.store(percentOf(decoder.secondsOf(frame), total));
  }
  // The resampler may still hold delayed samples; the null frame flushes them into the file.
  const std::vector<float> &tail = resampler.convert(nullptr);
  file.append(tail.data(), tail.size());
  count += int64_t(tail.size());
  _progress.store(100);
  return count;
}

void AudioExtractor::start(QThreadPool &workers, JobCompletion done) {
  // The task holds a shared pointer to the job, so the job outlives the caller's reference until
  // done has been called.
  auto self = std::static_pointer_cast<AudioExtractor>(shared_from_this());
  workers.start([self, done = std::move(done)] {
    try {
      done(MethodReply::value(self->run()));
    } catch (const MediaError &failure) {
      // The flag is read after the failure, so an error raised while cancelling is still reported
      // as cancelled.
      done(failureReply(failure, self->_cancelled.load()));
    } catch (const std::exception &failure) {
      // Other standard exceptions, such as a failed allocation, become an extract failure carrying
      // the exception's text.
      done(failureReply(MediaError("extract", 0, failure.what()), self->_cancelled.load()));
    }
  });
}

MethodReply AudioExtractor::failureReply(const MediaError &failure, bool cancelled) {
  const auto reply = [&](const char *code) { return MethodReply::error(code, failure.message()); };
  if (cancelled) return reply("cancelled");
  if (failure.is(domain::engine, engine_code::noAudioTrack)) return reply("no_audio");
  if (isNoSpace(failure)) return reply("no_space");
  if (failure.domain() == domain::source) return reply("unsupported_input");
  return reply("extract_failed");
}

}  // namespace vexila::media
