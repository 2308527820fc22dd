#pragma once

#include "media/ffmpeg_handles.h"
#include "media/render_plan.h"

namespace vexila::media {

// Turns each decoded source frame into one output picture: upright by the
// orientation, then fitted into the render size by the fill mode. Everything is
// done in 8-bit 4:2:0 limited range, the encoder's own format, so a frame that
// needs no change is only copied.
class FrameFitter {
 public:
  FrameFitter(int orientation, PixelSize render, Fill fill);
  FrameFitter(const FrameFitter &) = delete;
  FrameFitter &operator=(const FrameFitter &) = delete;

  // The fitted picture, owned by the fitter and writable until the next call.
  AVFrame *fit(const AVFrame *source);

 private:
  struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
  };

  const AVFrame *asYuv420(const AVFrame *source);
  const AVFrame *upright(const AVFrame *picture);
  void stretch(const AVFrame *picture);
  void crop(const AVFrame *picture);
  void placeWhole(const AVFrame *picture);
  void blurredBackground(Rect fitted);
  void fillBlack();
  Rect fittedRect(int width, int height) const;
  void scale(ScalerPtr &context, int flags, const AVFrame *from, Rect fromRect, AVFrame *to, Rect toRect);

  int _orientation;
  PixelSize _render;
  Fill _fill;
  double _blurSigma;
  int _blurDownscale;
  FramePtr _converted = allocFrame();
  FramePtr _rotated = allocFrame();
  FramePtr _small = allocFrame();
  FramePtr _output = allocFrame();
  ScalerPtr _convertScaler;
  ScalerPtr _pictureScaler;
};

}  // namespace vexila::media
