#include "media/frame_fitter.h"

#include "media/box_blur.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace media {
namespace {

// Below this the box cascade on a shrunken copy would lose its Gaussian shape.
constexpr double kSmallestBlurSigma = 2.5;

// Makes `frame` a writable 4:2:0 picture of the given size, reusing its buffer
// when nobody else (the encoder) still holds a reference to it.
void ensurePicture(AVFrame* frame, int width, int height) {
  if (frame->data[0] && frame->width == width && frame->height == height &&
      av_frame_is_writable(frame))
    return;
  av_frame_unref(frame);
  frame->format = AV_PIX_FMT_YUV420P;
  frame->width = width;
  frame->height = height;
  if (av_frame_get_buffer(frame, 0) < 0) throw std::bad_alloc();
}

AVFrame* allocFrame() {
  AVFrame* frame = av_frame_alloc();
  if (!frame) throw std::bad_alloc();
  return frame;
}

bool isFullRange(const AVFrame* frame) {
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
std::uint8_t* sampleAt(const AVFrame* frame, int plane, int x, int y) {
  const int shift = plane == 0 ? 0 : 1;
  return frame->data[plane] + static_cast<std::ptrdiff_t>(y >> shift) * frame->linesize[plane] +
         (x >> shift);
}

// Copies one plane turned by the orientation; square tiles keep both sides in cache.
void rotatePlane(const std::uint8_t* from, int fromLinesize, int width, int height,
                 std::uint8_t* to, int toLinesize, int orientation) {
  constexpr int tile = 32;
  for (int y0 = 0; y0 < height; y0 += tile) {
    for (int x0 = 0; x0 < width; x0 += tile) {
      const int y1 = std::min(height, y0 + tile), x1 = std::min(width, x0 + tile);
      for (int y = y0; y < y1; ++y) {
        const std::uint8_t* row = from + static_cast<std::ptrdiff_t>(y) * fromLinesize;
        for (int x = x0; x < x1; ++x) {
          int tx, ty;
          switch (orientation) {
            case 6: tx = height - 1 - y; ty = x; break;  // quarter turn clockwise
            case 8: tx = y; ty = width - 1 - x; break;   // quarter turn anticlockwise
            default: tx = width - 1 - x; ty = height - 1 - y; break;  // half turn
          }
          to[static_cast<std::ptrdiff_t>(ty) * toLinesize + tx] = row[x];
        }
      }
    }
  }
}

int chromaSide(int side) { return (side + 1) / 2; }

// Centres an even length inside an even-aligned span of `total` samples.
std::pair<int, int> centredEvenSpan(double length, int total) {
  const int limit = std::max(2, total & ~1);
  const int size = std::clamp(2 * static_cast<int>(std::lround(length / 2.0)), 2, limit);
  const int offset = std::max(0, (total - size) / 2) & ~1;
  return {offset, size};
}

}  // namespace

FrameFitter::FrameFitter(int orientation, PixelSize render, Fill fill)
    : orientation_(orientation),
      render_(render),
      fill_(fill),
      blurSigma_(0.025 * std::min(render.width, render.height)),
      blurDownscale_(std::max(1, static_cast<int>(blurSigma_ / kSmallestBlurSigma))),
      converted_(allocFrame()),
      rotated_(allocFrame()),
      small_(allocFrame()),
      output_(allocFrame()) {}

FrameFitter::~FrameFitter() {
  for (AVFrame* frame : {converted_, rotated_, small_, output_}) av_frame_free(&frame);
  for (SwsContext* context : {convertScaler_, pictureScaler_, shrinkScaler_, growScaler_})
    sws_freeContext(context);
}

AVFrame* FrameFitter::fit(const AVFrame* source) {
  const AVFrame* picture = upright(asYuv420(source));
  ensurePicture(output_, render_.width, render_.height);
  switch (fill_) {
    case Fill::Crop: crop(picture); break;
    case Fill::Black: letterbox(picture); break;
    case Fill::Blur:
      blurredBackground(picture);
      scale(pictureScaler_, SWS_BILINEAR, picture, {0, 0, picture->width, picture->height},
            output_, fittedRect(picture->width, picture->height));
      break;
    case Fill::Stretch: stretch(picture); break;
  }
  return output_;
}

const AVFrame* FrameFitter::asYuv420(const AVFrame* source) {
  if (source->format == AV_PIX_FMT_YUV420P && !isFullRange(source)) return source;
  convertScaler_ = sws_getCachedContext(
      convertScaler_, source->width, source->height, static_cast<AVPixelFormat>(source->format),
      source->width, source->height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!convertScaler_) throw std::bad_alloc();
  const int* coefficients = sws_getCoefficients(source->colorspace);
  sws_setColorspaceDetails(convertScaler_, coefficients, isFullRange(source) ? 1 : 0,
                           coefficients, 0, 0, 1 << 16, 1 << 16);
  ensurePicture(converted_, source->width, source->height);
  sws_scale(convertScaler_, source->data, source->linesize, 0, source->height, converted_->data,
            converted_->linesize);
  return converted_;
}

const AVFrame* FrameFitter::upright(const AVFrame* picture) {
  if (orientation_ != 3 && orientation_ != 6 && orientation_ != 8) return picture;
  const bool quarter = orientation_ != 3;
  const int width = quarter ? picture->height : picture->width;
  const int height = quarter ? picture->width : picture->height;
  ensurePicture(rotated_, width, height);
  for (int plane = 0; plane < 3; ++plane) {
    const int planeWidth = plane == 0 ? picture->width : chromaSide(picture->width);
    const int planeHeight = plane == 0 ? picture->height : chromaSide(picture->height);
    rotatePlane(picture->data[plane], picture->linesize[plane], planeWidth, planeHeight,
                rotated_->data[plane], rotated_->linesize[plane], orientation_);
  }
  return rotated_;
}

void FrameFitter::stretch(const AVFrame* picture) {
  if (picture->width == render_.width && picture->height == render_.height) {
    av_frame_copy(output_, picture);
    return;
  }
  scale(pictureScaler_, SWS_BILINEAR, picture, {0, 0, picture->width, picture->height}, output_,
        {0, 0, render_.width, render_.height});
}

void FrameFitter::crop(const AVFrame* picture) {
  const double factor = std::max(double(render_.width) / picture->width,
                                 double(render_.height) / picture->height);
  const auto [x, width] = centredEvenSpan(render_.width / factor, picture->width);
  const auto [y, height] = centredEvenSpan(render_.height / factor, picture->height);
  scale(pictureScaler_, SWS_BILINEAR, picture, {x, y, width, height}, output_,
        {0, 0, render_.width, render_.height});
}

void FrameFitter::letterbox(const AVFrame* picture) {
  fillBlack();
  scale(pictureScaler_, SWS_BILINEAR, picture, {0, 0, picture->width, picture->height}, output_,
        fittedRect(picture->width, picture->height));
}

// The picture stretched over the whole render size and softly blurred. The blur
// runs on a copy shrunk so that its sigma stays a few samples wide, then the copy
// is enlarged: the cost no longer grows with the radius of the blur.
void FrameFitter::blurredBackground(const AVFrame* picture) {
  const int smallWidth = std::max(2, render_.width / blurDownscale_);
  const int smallHeight = std::max(2, render_.height / blurDownscale_);
  ensurePicture(small_, smallWidth, smallHeight);
  scale(shrinkScaler_, SWS_AREA, picture, {0, 0, picture->width, picture->height}, small_,
        {0, 0, smallWidth, smallHeight});
  const double sigma = blurSigma_ / blurDownscale_;
  gaussianBlurPlane(small_->data[0], small_->linesize[0], smallWidth, smallHeight, sigma);
  for (int plane = 1; plane < 3; ++plane)
    gaussianBlurPlane(small_->data[plane], small_->linesize[plane], chromaSide(smallWidth),
                      chromaSide(smallHeight), sigma / 2);
  scale(growScaler_, SWS_BILINEAR, small_, {0, 0, smallWidth, smallHeight}, output_,
        {0, 0, render_.width, render_.height});
}

void FrameFitter::fillBlack() {
  constexpr std::uint8_t black[3] = {16, 128, 128};
  for (int plane = 0; plane < 3; ++plane) {
    const int rows = plane == 0 ? output_->height : chromaSide(output_->height);
    std::memset(output_->data[plane], black[plane],
                static_cast<std::size_t>(output_->linesize[plane]) * rows);
  }
}

// The whole picture scaled to fit inside the render size, centred.
FrameFitter::Rect FrameFitter::fittedRect(int width, int height) const {
  const double factor = std::min(double(render_.width) / width, double(render_.height) / height);
  const auto [x, fittedWidth] = centredEvenSpan(width * factor, render_.width);
  const auto [y, fittedHeight] = centredEvenSpan(height * factor, render_.height);
  return {x, y, fittedWidth, fittedHeight};
}

// Scales a rectangle of one 4:2:0 picture into a rectangle of another; both
// rectangles start on even samples so the chroma planes line up.
void FrameFitter::scale(SwsContext*& context, int flags, const AVFrame* from, Rect fromRect,
                        AVFrame* to, Rect toRect) {
  context = sws_getCachedContext(context, fromRect.width, fromRect.height, AV_PIX_FMT_YUV420P,
                                 toRect.width, toRect.height, AV_PIX_FMT_YUV420P, flags, nullptr,
                                 nullptr, nullptr);
  if (!context) throw std::bad_alloc();
  const std::uint8_t* source[4] = {};
  std::uint8_t* target[4] = {};
  for (int plane = 0; plane < 3; ++plane) {
    source[plane] = sampleAt(from, plane, fromRect.x, fromRect.y);
    target[plane] = sampleAt(to, plane, toRect.x, toRect.y);
  }
  sws_scale(context, source, from->linesize, 0, fromRect.height, target, to->linesize);
}

}  // namespace media
