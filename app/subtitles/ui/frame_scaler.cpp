#include "subtitles/ui/frame_scaler.h"

#include <QVideoFrameFormat>

extern "C" {
#include <libavutil/macros.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

namespace vexila {

namespace {

// The FFmpeg layout of the frame formats a software decoder hands out.
AVPixelFormat ffmpegFormat(QVideoFrameFormat::PixelFormat format) {
  switch (format) {
    case QVideoFrameFormat::Format_YUV420P:
      return AV_PIX_FMT_YUV420P;
    case QVideoFrameFormat::Format_YUV422P:
      return AV_PIX_FMT_YUV422P;
    case QVideoFrameFormat::Format_YV12:
      return AV_PIX_FMT_YUV420P;  // planes swapped below
    case QVideoFrameFormat::Format_NV12:
      return AV_PIX_FMT_NV12;
    case QVideoFrameFormat::Format_NV21:
      return AV_PIX_FMT_NV21;
    case QVideoFrameFormat::Format_YUV420P10:
      return AV_PIX_FMT_YUV420P10LE;
    case QVideoFrameFormat::Format_P010:
      return AV_PIX_FMT_P010LE;
    case QVideoFrameFormat::Format_BGRA8888:
    case QVideoFrameFormat::Format_BGRX8888:
      return AV_PIX_FMT_BGRA;
    case QVideoFrameFormat::Format_RGBA8888:
    case QVideoFrameFormat::Format_RGBX8888:
      return AV_PIX_FMT_RGBA;
    default:
      return AV_PIX_FMT_NONE;
  }
}

}  // namespace

FrameScaler::~FrameScaler() { sws_freeContext(_context); }

QImage FrameScaler::scaled(const QVideoFrame &source, QSize size) {
  QVideoFrame frame = source;
  if (!frame.isValid()) return {};
  if (size.isEmpty()) size = frame.size();
  const AVPixelFormat format = ffmpegFormat(frame.pixelFormat());
  if (format == AV_PIX_FMT_NONE || !frame.map(QVideoFrame::ReadOnly)) {
    // A format this table does not know: Qt's own (slower) conversion.
    const QImage image = frame.toImage();
    return image.isNull() ? image : image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  // The scaler's vector code writes whole blocks: lines padded to 64 bytes and a spare line,
  // in memory FFmpeg owns, so nothing past the picture is overwritten.
  const int stride = FFALIGN(size.width() * 4, 64);
  auto *pixels = static_cast<uchar *>(av_mallocz(size_t(stride) * size_t(size.height() + 1) + 64));
  if (!pixels) {
    frame.unmap();
    return {};
  }
  QImage picture(pixels, size.width(), size.height(), stride, QImage::Format_RGB32, av_free, pixels);
  const Shape shape{frame.size(), int(format), size};
  if (!_context || shape != _shape) {
    // A context of our own making for each shape: the cached-context helper of this FFmpeg
    // reads options of the old context and can crash doing so.
    sws_freeContext(_context);
    _context = sws_getContext(frame.width(), frame.height(), format, size.width(), size.height(), AV_PIX_FMT_BGRA,
                              SWS_BILINEAR, nullptr, nullptr, nullptr);
    _shape = shape;
  }
  const uint8_t *planes[4] = {};
  int strides[4] = {};
  for (int plane = 0; plane < frame.planeCount() && plane < 4; ++plane) {
    planes[plane] = frame.bits(plane);
    strides[plane] = frame.bytesPerLine(plane);
  }
  if (frame.pixelFormat() == QVideoFrameFormat::Format_YV12) {
    std::swap(planes[1], planes[2]);
    std::swap(strides[1], strides[2]);
  }
  uint8_t *target[4] = {picture.bits()};
  const int targetStrides[4] = {int(picture.bytesPerLine())};
  const bool done = _context && sws_scale(_context, planes, strides, 0, frame.height(), target, targetStrides) > 0;
  frame.unmap();
  return done ? picture : QImage();
}

}  // namespace vexila
