/*
 * Wraps FFmpeg format and codec contexts, frames, packets, resamplers and scalers in
 * std::unique_ptr, so each is released by its matching FFmpeg free function when its handle goes
 * out of scope.
 */
#pragma once

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace vexila::media {

// Owning handles for FFmpeg objects, freed with FFmpeg's own functions.
struct FormatContextCloser {
  // Closes an input context opened by avformat_open_input, freeing it along with its streams.
  void operator()(AVFormatContext *context) const { avformat_close_input(&context); }
};
struct CodecContextFreer {
  void operator()(AVCodecContext *context) const { avcodec_free_context(&context); }
};
struct FrameFreer {
  void operator()(AVFrame *frame) const { av_frame_free(&frame); }
};
struct PacketFreer {
  void operator()(AVPacket *packet) const { av_packet_free(&packet); }
};
struct ResamplerFreer {
  void operator()(SwrContext *context) const { swr_free(&context); }
};
struct ScalerFreer {
  // sws_freeContext takes the pointer itself, unlike the freers above, which take its address.
  void operator()(SwsContext *context) const { sws_freeContext(context); }
};

using FormatContextPtr = std::unique_ptr<AVFormatContext, FormatContextCloser>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextFreer>;
using FramePtr = std::unique_ptr<AVFrame, FrameFreer>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFreer>;
using ResamplerPtr = std::unique_ptr<SwrContext, ResamplerFreer>;
using ScalerPtr = std::unique_ptr<SwsContext, ScalerFreer>;

FramePtr allocFrame();
PacketPtr allocPacket();

}  // namespace vexila::media
