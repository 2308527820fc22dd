#pragma once

#include <QImage>
#include <QSize>
#include <QVideoFrame>

struct SwsContext;

namespace vexila {

// Turns decoded video frames into pictures of the size they are shown at, in one step
// (conversion and scaling together), so that a 1080p source costs a few milliseconds per
// frame instead of a full-size conversion followed by a scaling. Not thread-safe: one
// scaler per decoding thread.
class FrameScaler {
 public:
  FrameScaler() = default;
  ~FrameScaler();
  FrameScaler(const FrameScaler &) = delete;
  FrameScaler &operator=(const FrameScaler &) = delete;

  // The frame at `size` (its own size when `size` is empty), or a null image when the frame
  // holds no picture.
  QImage scaled(const QVideoFrame &frame, QSize size);

 private:
  struct Shape {
    QSize source;
    int format = -1;
    QSize target;
    bool operator==(const Shape &) const = default;
  };
  SwsContext *_context = nullptr;
  Shape _shape;  // what `_context` converts
};

}  // namespace vexila
