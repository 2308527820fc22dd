/*
 * Allocates an empty FFmpeg frame or packet inside its owning handle, throwing std::bad_alloc
 * instead of returning null.
 */
#include "media/ffmpeg_handles.h"

#include <new>

namespace vexila::media {

FramePtr allocFrame() {
  FramePtr frame(av_frame_alloc());
  if (!frame) throw std::bad_alloc();
  return frame;
}

PacketPtr allocPacket() {
  PacketPtr packet(av_packet_alloc());
  if (!packet) throw std::bad_alloc();
  return packet;
}

}  // namespace vexila::media
