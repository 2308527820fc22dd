#pragma once

#include "media/render_plan.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct AVFrame;

namespace vexila::media {

// A subtitle picture and the span of output time it covers (start inclusive, end exclusive).
struct CueSpan {
  std::string path;
  std::int64_t startMs = 0;
  std::int64_t endMs = 0;
};

// Index of the first cue in list order whose span holds tMs, or -1.
int activeCueIndex(const std::vector<CueSpan> &cues, std::int64_t tMs);

// One cue picture prepared for blending onto 4:2:0 frames: premultiplied Y, U, V and
// alpha, kept only for the rectangle that holds visible pixels, so that a line of
// text costs a line of text per frame rather than the whole frame.
class CueImage {
 public:
  // Reads the picture (PNG with transparency) and converts it with the video's colour
  // matrix (FFmpeg's AVColorSpace value). None when the file cannot be read.
  static std::optional<CueImage> load(const std::string &path, PixelSize render, int colorSpace);

  // Source-over blend onto the frame, the picture's top left on the frame's top left.
  void drawOver(AVFrame *frame) const;

 private:
  struct Plane {
    int width = 0, height = 0;
    std::vector<std::uint8_t> alpha;
    std::vector<std::uint16_t> premultiplied;  // alpha × value, 0..255²
  };
  int _left = 0, _top = 0;  // even offset of the visible rectangle in the frame
  Plane _luma, _chroma[2];
};

// The cue shown at each frame's time, decoded once when the active cue changes and
// held alone.
class CueOverlay {
 public:
  CueOverlay(std::vector<CueSpan> cues, PixelSize render, int colorSpace);
  void drawAt(AVFrame *frame, std::int64_t tMs);

 private:
  std::vector<CueSpan> _cues;
  PixelSize _render;
  int _colorSpace;
  int _shownIndex = -1;
  std::optional<CueImage> _shown;
};

}  // namespace vexila::media
