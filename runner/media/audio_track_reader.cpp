#include "media/audio_track_reader.h"

#include "media/media_error.h"

#include <algorithm>
#include <cmath>
#include <vector>

extern "C" {
#include <libavutil/opt.h>
}

namespace vexila::media {
namespace {

// Rates the AAC encoder takes as they are; any other is resampled to 48 kHz.
int outputRateFor(int sourceRate) {
  constexpr int aacRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000};
  return std::find(std::begin(aacRates), std::end(aacRates), sourceRate) != std::end(aacRates) ? sourceRate : 48000;
}

// Decoding restarts this far before the wanted sample so that the decoder has the
// preceding frame it overlaps with; the extra samples are dropped.
constexpr double kSeekPrerollSeconds = 0.1;
// A jump forward shorter than this is decoded through rather than sought.
constexpr double kReadOnSeconds = 2.0;
// Time stamps that differ this little from the running sample count are taken as jitter.
constexpr double kJitterSeconds = 0.02;

}  // namespace

std::unique_ptr<AudioTrackReader> AudioTrackReader::open(const std::string &path) {
  std::unique_ptr<AudioTrackReader> reader(new AudioTrackReader(path));
  if (!reader->_track.hasStream()) return nullptr;
  return reader;
}

AudioTrackReader::AudioTrackReader(const std::string &path)
    : _track(path, AVMEDIA_TYPE_AUDIO, 1), _frame(allocFrame()) {
  if (!_track.hasStream()) return;
  const AVCodecContext *codec = _track.codec();
  _sampleRate = outputRateFor(codec->sample_rate);
  av_channel_layout_default(&_layout, codec->ch_layout.nb_channels == 1 ? 1 : 2);
  _buffer = av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, _layout.nb_channels, _sampleRate);
  if (!_buffer) throw std::bad_alloc();
}

AudioTrackReader::~AudioTrackReader() {
  if (_buffer) av_audio_fifo_free(_buffer);
  av_channel_layout_uninit(&_layout);
  av_channel_layout_uninit(&_inputLayout);
}

void AudioTrackReader::read(std::int64_t first, int count, float *const *channels) {
  if (!canReadOn(first)) seek(first);
  while (!_ended && (!_anchored || bufferedEnd() < first + count)) decodeChunk();

  if (_anchored && _bufferStart < first) {
    const int stale = int(std::min<std::int64_t>(first - _bufferStart, av_audio_fifo_size(_buffer)));
    av_audio_fifo_drain(_buffer, stale);
    _bufferStart += stale;
  }
  const int channelCount = _layout.nb_channels;
  int done = 0;
  auto silence = [&](int samples) {
    for (int c = 0; c < channelCount; ++c) std::fill_n(channels[c] + done, samples, 0.0f);
    done += samples;
  };
  if (!_anchored || _bufferStart > first)
    silence(int(std::min<std::int64_t>(count, _anchored ? _bufferStart - first : count)));
  const int available = std::min(count - done, av_audio_fifo_size(_buffer));
  if (available > 0) {
    std::vector<void *> targets(channelCount);
    for (int c = 0; c < channelCount; ++c) targets[c] = channels[c] + done;
    av_audio_fifo_read(_buffer, targets.data(), available);
    _bufferStart += available;
    done += available;
  }
  silence(count - done);
}

void AudioTrackReader::seek(std::int64_t first) {
  const double seconds = double(first) / _sampleRate - kSeekPrerollSeconds;
  _track.seek(std::llround(seconds * 1e6));
  av_audio_fifo_reset(_buffer);
  if (_resampler) swr_init(_resampler.get());  // forget samples buffered before the jump
  _anchored = false;
  _ended = false;
  _positioned = true;
}

// Decodes one frame and appends its resampled samples.
bool AudioTrackReader::decodeChunk() {
  if (!_track.decodeNext(_frame.get())) {
    _ended = true;
    return false;
  }
  configureResampler(_frame.get());
  const std::optional<std::int64_t> timeUs = _track.frameTimeUs(_frame.get());
  const std::int64_t pending = swr_get_delay(_resampler.get(), _inputRate);
  const std::int64_t firstSample =
      timeUs ? std::llround((double(*timeUs) / 1e6 - double(pending) / _inputRate) * _sampleRate) : bufferedEnd();
  const int capacity = swr_get_out_samples(_resampler.get(), _frame->nb_samples);
  std::vector<std::vector<float>> planes(_layout.nb_channels, std::vector<float>(std::max(capacity, 1)));
  std::vector<std::uint8_t *> targets(planes.size());
  for (std::size_t c = 0; c < planes.size(); ++c) targets[c] = reinterpret_cast<std::uint8_t *>(planes[c].data());
  const int converted = swr_convert(_resampler.get(), targets.data(), capacity,
                                    const_cast<const std::uint8_t **>(_frame->extended_data), _frame->nb_samples);
  av_frame_unref(_frame.get());
  if (converted < 0) throw MediaError::ffmpeg(converted, "resample");
  std::vector<const float *> sources(planes.size());
  for (std::size_t c = 0; c < planes.size(); ++c) sources[c] = planes[c].data();
  append(firstSample, sources.data(), converted);
  return true;
}

// (Re)creates the resampler when the decoded format differs from the one it was made for.
void AudioTrackReader::configureResampler(const AVFrame *frame) {
  if (_resampler && frame->sample_rate == _inputRate && frame->format == _inputFormat &&
      av_channel_layout_compare(&frame->ch_layout, &_inputLayout) == 0)
    return;
  _inputRate = frame->sample_rate;
  _inputFormat = frame->format;
  av_channel_layout_uninit(&_inputLayout);
  if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
    av_channel_layout_default(&_inputLayout, frame->ch_layout.nb_channels);
  else
    av_channel_layout_copy(&_inputLayout, &frame->ch_layout);
  SwrContext *raw = nullptr;
  int result = swr_alloc_set_opts2(&raw, &_layout, AV_SAMPLE_FMT_FLTP, _sampleRate, &_inputLayout,
                                   static_cast<AVSampleFormat>(_inputFormat), _inputRate, 0, nullptr);
  _resampler.reset(raw);
  if (result >= 0) result = swr_init(raw);
  if (result < 0) throw MediaError::ffmpeg(result, "resampler");
}

// Places decoded samples after the buffered ones: a small difference between their
// time stamp and the running count is jitter and ignored; a gap is filled with
// silence; an overlap is dropped.
void AudioTrackReader::append(std::int64_t firstSample, const float *const *channels, int count) {
  int skip = 0;
  if (!_anchored) {
    _bufferStart = firstSample;
    _anchored = true;
  } else {
    const std::int64_t gap = firstSample - bufferedEnd();
    if (std::llabs(gap) > std::llround(kJitterSeconds * _sampleRate)) {
      if (gap > 0) {
        std::vector<float> zeros(gap);
        std::vector<void *> targets(_layout.nb_channels, zeros.data());
        av_audio_fifo_write(_buffer, targets.data(), int(gap));
      } else {
        skip = int(std::min<std::int64_t>(-gap, count));
      }
    }
  }
  if (count <= skip) return;
  std::vector<void *> sources(_layout.nb_channels);
  for (int c = 0; c < _layout.nb_channels; ++c) sources[c] = const_cast<float *>(channels[c]) + skip;
  if (av_audio_fifo_write(_buffer, sources.data(), count - skip) < 0) throw std::bad_alloc();
}

// Whether `first` is reached by decoding on from the current position.
bool AudioTrackReader::canReadOn(std::int64_t first) const {
  if (!_positioned || !_anchored || first < _bufferStart) return false;
  return _ended || first <= bufferedEnd() + std::llround(kReadOnSeconds * _sampleRate);
}

std::int64_t AudioTrackReader::bufferedEnd() const { return _bufferStart + av_audio_fifo_size(_buffer); }

}  // namespace vexila::media
