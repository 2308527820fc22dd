#include "media/frame_fitter.h"

#include "media/box_blur.h"
#include "media/plane_scaling.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace vexila::media {
namespace {

// Below this the box cascade on a shrunken copy would lose its Gaussian shape.
constexpr double kSmallestBlurSigma = 2.5;

// Makes `frame` a writable 4:2:0 picture of the given size, reusing its buffer
// when nobody else (the encoder) still holds a reference to it.
void ensurePicture(AVFrame *frame, int width, int height) {
  if (frame->data[0] && frame->width == width && frame->height == height && av_frame_is_writable(frame)) return;
  av_frame_unref(frame);
  frame->format = AV_PIX_FMT_YUV420P;
  frame->width = width;
  frame->height = height;
  if (av_frame_get_buffer(frame, 0) < 0) throw std::bad_alloc();
}

bool isFullRange(const AVFrame *frame) {
  switch (frame->format) {
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUVJ444P:
    case AV_PIX_FMT_YUVJ440P:
    case AV_PIX_FMT_YUVJ411P:
      return true;
    default:
      return frame->color_range == AVCOL_RANGE_JPEG;
  }
}

// Index of the sample at (x, y) of plane p in a 4:2:0 picture.
std::uint8_t *sampleAt(const AVFrame *frame, int plane, int x, int y) {
  const int shift = plane == 0 ? 0 : 1;
  return frame->data[plane] + static_cast<std::ptrdiff_t>(y >> shift) * frame->linesize[plane] + (x >> shift);
}

// Copies one plane turned by the orientation; square tiles keep both sides in cache.
void rotatePlane(const std::uint8_t *from, int fromLinesize, int width, int height, std::uint8_t *to, int toLinesize,
                 int orientation) {
  constexpr int tile = 32;
  for (int y0 = 0; y0 < height; y0 += tile) {
    for (int x0 = 0; x0 < width; x0 += tile) {
      const int y1 = std::min(height, y0 + tile), x1 = std::min(width, x0 + tile);
      for (int y = y0; y < y1; ++y) {
        const std::uint8_t *row = from + static_cast<std::ptrdiff_t>(y) * fromLinesize;
        for (int x = x0; x < x1; ++x) {
          int tx, ty;
          switch (orientation) {
            case 6:
              tx = height - 1 - y;
              ty = x;
              break;  // quarter turn clockwise
            case 8:
              tx = y;
              ty = width - 1 - x;
              break;  // quarter turn anticlockwise
            default:
              tx = width - 1 - x;
              ty = height - 1 - y;
              break;  // half turn
          }
          to[static_cast<std::ptrdiff_t>(ty) * toLinesize + tx] = row[x];
        }
      }
    }
  }
}

int chromaSide(int side) { return (side + 1) / 2; }

Plane planeOf(const AVFrame *frame, int plane) {
  const bool luma = plane == 0;
  return {frame->data[plane], frame->linesize[plane], luma ? frame->width : chromaSide(frame->width),
          luma ? frame->height : chromaSide(frame->height)};
}

// Centres an even length inside an even-aligned span of `total` samples.
std::pair<int, int> centredEvenSpan(double length, int total) {
  const int limit = std::max(2, total & ~1);
  const int size = std::clamp(2 * static_cast<int>(std::lround(length / 2.0)), 2, limit);
  const int offset = std::max(0, (total - size) / 2) & ~1;
  return {offset, size};
}

}  // namespace

FrameFitter::FrameFitter(int orientation, PixelSize render, Fill fill)
    : _orientation(orientation),
      _render(render),
      _fill(fill),
      _blurSigma(0.025 * std::min(render.width, render.height)),
      _blurDownscale(std::max(1, static_cast<int>(_blurSigma / kSmallestBlurSigma))) {}

AVFrame *FrameFitter::fit(const AVFrame *source) {
  const AVFrame *picture = upright(asYuv420(source));
  ensurePicture(_output.get(), _render.width, _render.height);
  switch (_fill) {
    case Fill::Crop:
      crop(picture);
      break;
    case Fill::Black:
      fillBlack();
      placeWhole(picture);
      break;
    case Fill::Blur:
      placeWhole(picture);
      blurredBackground(fittedRect(picture->width, picture->height));
      break;
    case Fill::Stretch:
      stretch(picture);
      break;
  }
  return _output.get();
}

const AVFrame *FrameFitter::asYuv420(const AVFrame *source) {
  if (source->format == AV_PIX_FMT_YUV420P && !isFullRange(source)) return source;
  _convertScaler.reset(sws_getCachedContext(_convertScaler.release(), source->width, source->height,
                                            static_cast<AVPixelFormat>(source->format), source->width, source->height,
                                            AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr));
  if (!_convertScaler) throw std::bad_alloc();
  const int *coefficients = sws_getCoefficients(source->colorspace);
  sws_setColorspaceDetails(_convertScaler.get(), coefficients, isFullRange(source) ? 1 : 0, coefficients, 0, 0, 1 << 16,
                           1 << 16);
  ensurePicture(_converted.get(), source->width, source->height);
  sws_scale(_convertScaler.get(), source->data, source->linesize, 0, source->height, _converted->data,
            _converted->linesize);
  return _converted.get();
}

const AVFrame *FrameFitter::upright(const AVFrame *picture) {
  if (_orientation != 3 && _orientation != 6 && _orientation != 8) return picture;
  const bool quarter = _orientation != 3;
  const int width = quarter ? picture->height : picture->width;
  const int height = quarter ? picture->width : picture->height;
  ensurePicture(_rotated.get(), width, height);
  for (int plane = 0; plane < 3; ++plane) {
    const int planeWidth = plane == 0 ? picture->width : chromaSide(picture->width);
    const int planeHeight = plane == 0 ? picture->height : chromaSide(picture->height);
    rotatePlane(picture->data[plane], picture->linesize[plane], planeWidth, planeHeight, _rotated->data[plane],
                _rotated->linesize[plane], _orientation);
  }
  return _rotated.get();
}

void FrameFitter::stretch(const AVFrame *picture) {
  if (picture->width == _render.width && picture->height == _render.height) {
    av_frame_copy(_output.get(), picture);
    return;
  }
  scale(_pictureScaler, SWS_BILINEAR, picture, {0, 0, picture->width, picture->height}, _output.get(),
        {0, 0, _render.width, _render.height});
}

void FrameFitter::crop(const AVFrame *picture) {
  const double factor = std::max(double(_render.width) / picture->width, double(_render.height) / picture->height);
  const auto [x, width] = centredEvenSpan(_render.width / factor, picture->width);
  const auto [y, height] = centredEvenSpan(_render.height / factor, picture->height);
  scale(_pictureScaler, SWS_BILINEAR, picture, {x, y, width, height}, _output.get(),
        {0, 0, _render.width, _render.height});
}

// The whole picture scaled to fit inside the render size, centred over what is there.
void FrameFitter::placeWhole(const AVFrame *picture) {
  scale(_pictureScaler, SWS_BILINEAR, picture, {0, 0, picture->width, picture->height}, _output.get(),
        fittedRect(picture->width, picture->height));
}

// Around the fitted picture already placed at `fitted`: the picture stretched over
// the whole render size and softly blurred. The blur runs on a copy shrunk (from the
// fitted picture, the smallest copy at hand) so that its sigma stays a few samples
// wide, and the copy is enlarged only where the fitted picture does not cover it: the
// cost no longer grows with the radius of the blur.
void FrameFitter::blurredBackground(Rect fitted) {
  const int smallWidth = std::max(2, 2 * (_render.width / _blurDownscale / 2));
  const int smallHeight = std::max(2, 2 * (_render.height / _blurDownscale / 2));
  ensurePicture(_small.get(), smallWidth, smallHeight);
  const double sigma = _blurSigma * smallWidth / _render.width;
  const Rect bands[] = {
      {0, 0, _render.width, fitted.y},
      {0, fitted.y + fitted.height, _render.width, _render.height - fitted.y - fitted.height},
      {0, fitted.y, fitted.x, fitted.height},
      {fitted.x + fitted.width, fitted.y, _render.width - fitted.x - fitted.width, fitted.height},
  };
  for (int plane = 0; plane < 3; ++plane) {
    const int shift = plane == 0 ? 0 : 1;
    const Plane output = planeOf(_output.get(), plane);
    const Plane picture{sampleAt(_output.get(), plane, fitted.x, fitted.y), output.linesize, fitted.width >> shift,
                        fitted.height >> shift};
    const Plane small = planeOf(_small.get(), plane);
    shrinkByArea(picture, small);
    gaussianBlurPlane(small, sigma / (1 << shift));
    for (const Rect &band : bands)
      enlargeBilinear(small, output, {band.x >> shift, band.y >> shift, band.width >> shift, band.height >> shift});
  }
}

void FrameFitter::fillBlack() {
  constexpr std::uint8_t black[3] = {16, 128, 128};
  for (int plane = 0; plane < 3; ++plane) {
    const int rows = plane == 0 ? _output->height : chromaSide(_output->height);
    std::memset(_output->data[plane], black[plane], static_cast<std::size_t>(_output->linesize[plane]) * rows);
  }
}

FrameFitter::Rect FrameFitter::fittedRect(int width, int height) const {
  const double factor = std::min(double(_render.width) / width, double(_render.height) / height);
  const auto [x, fittedWidth] = centredEvenSpan(width * factor, _render.width);
  const auto [y, fittedHeight] = centredEvenSpan(height * factor, _render.height);
  return {x, y, fittedWidth, fittedHeight};
}

// Scales a rectangle of one 4:2:0 picture into a rectangle of another; both
// rectangles start on even samples so the chroma planes line up.
void FrameFitter::scale(ScalerPtr &context, int flags, const AVFrame *from, Rect fromRect, AVFrame *to, Rect toRect) {
  context.reset(sws_getCachedContext(context.release(), fromRect.width, fromRect.height, AV_PIX_FMT_YUV420P,
                                     toRect.width, toRect.height, AV_PIX_FMT_YUV420P, flags, nullptr, nullptr,
                                     nullptr));
  if (!context) throw std::bad_alloc();
  const std::uint8_t *source[4] = {};
  std::uint8_t *target[4] = {};
  for (int plane = 0; plane < 3; ++plane) {
    source[plane] = sampleAt(from, plane, fromRect.x, fromRect.y);
    target[plane] = sampleAt(to, plane, toRect.x, toRect.y);
  }
  sws_scale(context.get(), source, from->linesize, 0, fromRect.height, target, to->linesize);
}

}  // namespace vexila::media
