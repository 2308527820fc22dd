/*
 * Loads audio as mono 16 kHz float samples, either straight from a raw float file or by decoding
 * it through FFmpeg. decode_audio opens the file and keeps only its first audio stream. It feeds
 * that stream's packets to the decoder and passes every decoded frame to MonoResampler. The
 * resampler builds a libswresample context from the first frame and rebuilds it whenever a frame's
 * format, rate or channel layout differs. A last convert call with no frame flushes the samples
 * the resampler still holds. The unique_ptr deleters free each FFmpeg object on every exit path,
 * throws included.
 */
#include "audio_input.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace mvw {

namespace {

// This is the output rate requested from the resampler.
constexpr int kSampleRate = 16000;

std::string ffmpeg_error(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

std::vector<float> read_raw_floats(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Only whole floats are kept: 1 to 3 trailing bytes are dropped, and the bytes are copied in
    // the host's byte order. An empty file gives no samples.
    std::vector<float> out(bytes.size() / 4);
    std::memcpy(out.data(), bytes.data(), out.size() * 4);
    return out;
}

// FFmpeg's free functions take the address of the pointer and null it, so each deleter passes the
// address of its own copy.
struct FormatCloser {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecFreer {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct SwrFreer {
    void operator()(SwrContext* c) const { swr_free(&c); }
};
struct PacketFreer {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameFreer {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};

// Mono 16 kHz float32, converted the way the application's audio extraction converts: the
// frame's own layout (a default one when unspecified) resampled by libswresample with its
// default options, rebuilt whenever the decoded format changes.
class MonoResampler {
public:
    ~MonoResampler() { av_channel_layout_uninit(&layout_); }

    void convert(const AVFrame* frame, std::vector<float>& out) {
        // A null frame means flush: no reconfiguration and no input, only the samples the context
        // still buffers.
        if (frame && !matches(frame)) configure(frame);
        // Until a first frame has configured a context, there is nothing to convert or flush.
        if (!swr_) return;
        const int in_count = frame ? frame->nb_samples : 0;
        // This is an upper bound on output for this input plus what is buffered. out grows by that
        // much, then shrinks to the real count after the conversion.
        const int capacity = swr_get_out_samples(swr_.get(), in_count);
        if (capacity <= 0) return;
        const size_t first = out.size();
        out.resize(first + static_cast<size_t>(capacity));
        // The output is packed mono float, so a single plane pointer is enough.
        uint8_t* target[] = {reinterpret_cast<uint8_t*>(out.data() + first)};
        const int done = swr_convert(swr_.get(), target, capacity,
                                     frame ? const_cast<const uint8_t**>(frame->extended_data) : nullptr, in_count);
        if (done < 0) throw std::runtime_error("cannot resample audio: " + ffmpeg_error(done));
        out.resize(first + static_cast<size_t>(done));
    }

private:
    bool matches(const AVFrame* frame) const {
        return swr_ && frame->format == format_ && frame->sample_rate == rate_ &&
               av_channel_layout_compare(&frame->ch_layout, &layout_) == 0;
    }

    void configure(const AVFrame* frame) {
        AVChannelLayout input{};
        // A layout of unspecified order is replaced by the default layout for its channel count.
        if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default(&input, frame->ch_layout.nb_channels);
        else
            av_channel_layout_copy(&input, &frame->ch_layout);
        AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
        SwrContext* raw = nullptr;
        int result = swr_alloc_set_opts2(&raw, &mono, AV_SAMPLE_FMT_FLT, kSampleRate, &input,
                                         static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&input);
        // The context is handed to the unique_ptr before the result is checked, so a context that
        // fails to initialise is still freed on the throw.
        swr_.reset(raw);
        if (result >= 0) result = swr_init(swr_.get());
        if (result < 0) throw std::runtime_error("cannot convert audio: " + ffmpeg_error(result));
        format_ = frame->format;
        rate_ = frame->sample_rate;
        // Stores the frame's own layout rather than the defaulted one, so later frames carrying
        // the same unspecified layout still match.
        av_channel_layout_uninit(&layout_);
        av_channel_layout_copy(&layout_, &frame->ch_layout);
    }

    std::unique_ptr<SwrContext, SwrFreer> swr_;
    AVChannelLayout layout_{};
    int format_ = -1;
    int rate_ = 0;
};

// The first audio stream of any file FFmpeg reads; only the local file protocol is allowed.
std::vector<float> decode_audio(const std::string& path) {
    AVDictionary* options = nullptr;
    // Only the local file protocol is allowed. The "file:" prefix makes the path read as a file
    // name even if it contains a colon.
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    AVFormatContext* raw = nullptr;
    const int opened = avformat_open_input(&raw, ("file:" + path).c_str(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0) throw std::runtime_error("cannot open " + path + ": " + ffmpeg_error(opened));
    std::unique_ptr<AVFormatContext, FormatCloser> format(raw);
    // The result is not checked, so decoding goes on with whatever opening found.
    avformat_find_stream_info(format.get(), nullptr);
    AVStream* stream = nullptr;
    // The first audio stream is kept and every other stream is marked discarded.
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        if (!stream && format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            stream = format->streams[i];
        else
            format->streams[i]->discard = AVDISCARD_ALL;
    }
    if (!stream) throw std::runtime_error(path + " has no audio");
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) throw std::runtime_error(std::string("no decoder for ") + avcodec_get_name(stream->codecpar->codec_id));
    std::unique_ptr<AVCodecContext, CodecFreer> decoder(avcodec_alloc_context3(codec));
    int result = avcodec_parameters_to_context(decoder.get(), stream->codecpar);
    if (result >= 0) {
        decoder->pkt_timebase = stream->time_base;
        decoder->thread_count = 1;
        result = avcodec_open2(decoder.get(), codec, nullptr);
    }
    if (result < 0) throw std::runtime_error("cannot decode audio: " + ffmpeg_error(result));

    std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
    MonoResampler resampler;
    std::vector<float> samples;
    bool draining = false;
    for (;;) {
        // The decoder's frames are taken first. When it wants input, the next packet is read, and
        // on a read failure one null packet puts it into draining. After that, the first result
        // that is not a frame ends the loop.
        const int received = avcodec_receive_frame(decoder.get(), frame.get());
        if (received == 0) {
            resampler.convert(frame.get(), samples);
            av_frame_unref(frame.get());
            continue;
        }
        // The loop ends on end of stream, or on any other non-frame result while draining.
        if (received == AVERROR_EOF || draining) break;
        // Damaged packets are skipped; a read failure ends the stream with what was decoded.
        if (av_read_frame(format.get(), packet.get()) < 0) {
            draining = true;
            avcodec_send_packet(decoder.get(), nullptr);
            continue;
        }
        // Packets of other streams are dropped, and send errors are ignored.
        if (packet->stream_index == stream->index) avcodec_send_packet(decoder.get(), packet.get());
        av_packet_unref(packet.get());
    }
    // Flushes the resampler's delayed samples into the output.
    resampler.convert(nullptr, samples);
    return samples;
}

}  // namespace

std::vector<float> read_audio_file(const std::string& path) {
    // The ".f32" test is case-sensitive, so "a.F32" goes through FFmpeg.
    if (path.size() >= 4 && path.compare(path.size() - 4, 4, ".f32") == 0) return read_raw_floats(path);
    return decode_audio(path);
}

}  // namespace mvw
