/*
 * Draws cue pictures over decoded frames that have three 8-bit planes, with chroma halved in both
 * directions. CueOverlay::drawAt finds the cue whose span holds the time and loads its image
 * through CueImage::load only when the active cue changes. It then blends the image into each
 * plane with drawOver. load converts the image into limited-range luma and half-size chroma
 * planes, each holding a per-sample alpha and a premultiplied value. The planes are cropped to the
 * non-transparent bounding box, with the origin moved to even coordinates so that chroma lines up
 * with luma.
 */
#include "media/cue_overlay.h"

#include <QImage>
#include <QString>

#include <algorithm>
#include <array>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

namespace vexila::media {
namespace {

struct LumaWeights {
  double red, blue;
};

// Red and blue luma weights per colour space; green gets the rest. Any other space, including
// unspecified, gets the BT.601 weights.
LumaWeights lumaWeights(int colorSpace) {
  switch (colorSpace) {
    case AVCOL_SPC_BT709:
      return {0.2126, 0.0722};
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
      return {0.2627, 0.0593};
    case AVCOL_SPC_SMPTE240M:
      return {0.212, 0.087};
    case AVCOL_SPC_FCC:
      return {0.30, 0.11};
    default:
      return {0.299, 0.114};
  }
}

// Limited-range Y, U, V of one premultiplied RGBA pixel, each multiplied by its
// alpha (0..255² scale). With premultiplied input the colour terms already carry
// the alpha; only the range offsets need it.
std::array<int, 3> premultipliedYuv(const std::uint8_t *rgba, LumaWeights w) {
  const double r = rgba[0], g = rgba[1], b = rgba[2], a = rgba[3];
  const double luma = w.red * r + (1 - w.red - w.blue) * g + w.blue * b;
  // Scale check: opaque white has luma 255, so y = 16·255 + 219·255 = 235·255, the top of the
  // limited range times alpha.
  const double y = 16 * a + 219 * luma;
  const double u = 128 * a + 224 * (b - luma) / (2 * (1 - w.blue));
  const double v = 128 * a + 224 * (r - luma) / (2 * (1 - w.red));
  // Clamped to 0..255², the largest premultiplied value an 8-bit alpha allows.
  auto rounded = [](double value) { return std::clamp(static_cast<int>(value + 0.5), 0, 255 * 255); };
  return {rounded(y), rounded(u), rounded(v)};
}

// (background × (255 − alpha) + premultiplied) / 255, rounded.
inline std::uint8_t blend(std::uint8_t background, int alpha, int premultiplied) {
  const int sum = background * (255 - alpha) + premultiplied + 128;
  // Adding sum >> 8 before shifting gives a rounded division by 255 without a divide. Example:
  // background 100, alpha 255 and premultiplied 59,925 give sum 60,053, and (60,053 + 234) >> 8 =
  // 235.
  return static_cast<std::uint8_t>((sum + (sum >> 8)) >> 8);
}

}  // namespace

int activeCueIndex(const std::vector<CueSpan> &cues, std::int64_t tMs) {
  for (std::size_t i = 0; i < cues.size(); ++i)
    if (cues[i].startMs <= tMs && tMs < cues[i].endMs) return static_cast<int>(i);
  return -1;
}

std::optional<CueImage> CueImage::load(const std::string &path, PixelSize render, int colorSpace) {
  QImage image(QString::fromStdString(path));
  // An unreadable image gives no cue picture, so frames are drawn without one.
  if (image.isNull()) return std::nullopt;
  image.convertTo(QImage::Format_RGBA8888_Premultiplied);
  // Pixels outside the render size are never scanned or drawn.
  const int width = std::min(image.width(), render.width);
  const int height = std::min(image.height(), render.height);

  int left = width, right = 0, top = height, bottom = 0;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t *row = image.constScanLine(y);
    for (int x = 0; x < width; ++x) {
      if (row[4 * x + 3] == 0) continue;
      left = std::min(left, x);
      right = std::max(right, x + 1);
      top = std::min(top, y);
      bottom = std::max(bottom, y + 1);
    }
  }
  CueImage cue;
  if (right <= left) return cue;  // fully transparent: nothing to draw
  // Rounding down to even keeps the chroma origin at exactly half the luma origin. Left 5 becomes
  // 4, widening the box by one column.
  cue._left = left & ~1;
  cue._top = top & ~1;
  Plane &luma = cue._luma;
  luma.width = right - cue._left;
  luma.height = bottom - cue._top;
  luma.alpha.assign(static_cast<std::size_t>(luma.width) * luma.height, 0);
  luma.premultiplied.assign(luma.alpha.size(), 0);
  for (Plane &chroma : cue._chroma) {
    // Chroma sizes round up, so an odd luma width of 7 gives 4 chroma columns.
    chroma.width = (luma.width + 1) / 2;
    chroma.height = (luma.height + 1) / 2;
    chroma.alpha.assign(static_cast<std::size_t>(chroma.width) * chroma.height, 0);
    chroma.premultiplied.assign(chroma.alpha.size(), 0);
  }

  // Chroma samples average their 2×2 block in premultiplied form, so that the
  // transparent neighbours of a coloured edge do not wash its colour out.
  const LumaWeights weights = lumaWeights(colorSpace);
  std::vector<int> chromaSums[2] = {std::vector<int>(cue._chroma[0].alpha.size()),
                                    std::vector<int>(cue._chroma[0].alpha.size())};
  std::vector<int> alphaSums(cue._chroma[0].alpha.size());
  for (int y = 0; y < luma.height; ++y) {
    const std::uint8_t *row = image.constScanLine(cue._top + y) + 4 * cue._left;
    for (int x = 0; x < luma.width; ++x) {
      const std::uint8_t *pixel = row + 4 * x;
      const std::array<int, 3> yuv = premultipliedYuv(pixel, weights);
      const std::size_t at = static_cast<std::size_t>(y) * luma.width + x;
      luma.alpha[at] = pixel[3];
      luma.premultiplied[at] = static_cast<std::uint16_t>(yuv[0]);
      // Luma pixel (x, y) adds into chroma block (x / 2, y / 2).
      const std::size_t block = static_cast<std::size_t>(y / 2) * cue._chroma[0].width + x / 2;
      alphaSums[block] += pixel[3];
      chromaSums[0][block] += yuv[1];
      chromaSums[1][block] += yuv[2];
    }
  }
  for (int c = 0; c < 2; ++c) {
    for (std::size_t i = 0; i < alphaSums.size(); ++i) {
      // Adding 2 rounds the division by 4. Chroma alpha stays on the 0..255 scale and the value on
      // the 0..255² scale, the same as luma.
      cue._chroma[c].alpha[i] = static_cast<std::uint8_t>((alphaSums[i] + 2) / 4);
      cue._chroma[c].premultiplied[i] = static_cast<std::uint16_t>((chromaSums[c][i] + 2) / 4);
    }
  }
  return cue;
}

void CueImage::drawOver(AVFrame *frame) const {
  for (int plane = 0; plane < 3; ++plane) {
    const Plane &source = plane == 0 ? _luma : _chroma[plane - 1];
    const int shift = plane == 0 ? 0 : 1;
    const int left = _left >> shift, top = _top >> shift;
    const int frameWidth = plane == 0 ? frame->width : (frame->width + 1) / 2;
    const int frameHeight = plane == 0 ? frame->height : (frame->height + 1) / 2;
    // Cue parts that reach past the frame's right or bottom edge are clipped.
    const int width = std::min(source.width, frameWidth - left);
    const int height = std::min(source.height, frameHeight - top);
    for (int y = 0; y < height; ++y) {
      std::uint8_t *row = frame->data[plane] + static_cast<std::ptrdiff_t>(top + y) * frame->linesize[plane] + left;
      const std::uint8_t *alpha = source.alpha.data() + static_cast<std::size_t>(y) * source.width;
      const std::uint16_t *value = source.premultiplied.data() + static_cast<std::size_t>(y) * source.width;
      for (int x = 0; x < width; ++x)
        if (alpha[x]) row[x] = blend(row[x], alpha[x], value[x]);
    }
  }
}

CueOverlay::CueOverlay(std::vector<CueSpan> cues, PixelSize render, int colorSpace)
    : _cues(std::move(cues)), _render(render), _colorSpace(colorSpace) {}

void CueOverlay::drawAt(AVFrame *frame, std::int64_t tMs) {
  const int index = activeCueIndex(_cues, tMs);
  // The image is reloaded only when the active index changes, so it is read from disk once each
  // time its cue becomes active. Index −1 means no cue.
  if (index != _shownIndex) {
    _shownIndex = index;
    _shown.reset();  // the previous picture goes before the next one is read
    if (index >= 0) _shown = CueImage::load(_cues[index].path, _render, _colorSpace);
  }
  // A cue whose image failed to load draws nothing, and it is not retried until a different cue
  // becomes active.
  if (_shown) _shown->drawOver(frame);
}

}  // namespace vexila::media
