/*
 * Turns a screen size and a player aspect into the rectangles of the player, controls, scrubber
 * and cue card, with no state of its own. Wide puts a centred player column beside a right-hand
 * card; narrow stacks everything in one column. In both cases the player width comes from the
 * height available times the aspect, is clamped to the column, and the height is then recovered by
 * dividing by the aspect.
 */
#include "subtitles/ui/editor_layout.h"

#include <algorithm>
#include <cmath>

namespace vexila {

namespace {

constexpr int kPad = 16;
constexpr int kGap = 16;
constexpr int kBelowPlayer = 96;  // the controls row and the scrubber with their gaps
constexpr int kControlsHeight = 56;
constexpr int kScrubberHeight = 24;
constexpr int kMinControlsWidth = 560;

// The controls row and scrubber under a player, from `top`, centred on `centreX`.
void placeControls(EditorLayout &layout, int centreX, int top, int width) {
  // Controls start 8 below `top`, and the scrubber begins on the row after the controls' bottom,
  // since `QRect::bottom()` is top + height - 1.
  layout.controls = QRect(centreX - width / 2, top + 8, width, kControlsHeight);
  layout.scrubber = QRect(centreX - width / 2, layout.controls.bottom() + 1, width, kScrubberHeight);
}

}  // namespace

EditorLayout editorLayout(QSize size, double aspect, bool wide, bool compact) {
  EditorLayout layout;
  // A floor of 0.1 keeps the divisions by `aspect` below away from zero and negative values.
  aspect = std::max(aspect, 0.1);
  if (wide) {
    // Example: a width of 1200 gives 408; 1000 gives 340, raised to 360; 2000 gives 680, lowered
    // to 520.
    const int cardWidth = std::clamp(int(std::lround(size.width() * 0.34)), 360, 520);
    const int columnWidth = std::max(0, size.width() - 2 * kPad - kGap - cardWidth);
    const int height = std::max(0, size.height() - 2 * kPad);
    // Example at 1200×800, aspect 0.5625: card 408, column 744, height 768, player width (768 -
    // 96) × 0.5625 = 378, height 672; controls min(744, max(378, 560)) = 560.
    const int playerWidth = std::clamp(int((height - kBelowPlayer) * aspect), 0, columnWidth);
    const int playerHeight = int(playerWidth / aspect);
    const int controlsWidth =
        columnWidth < kMinControlsWidth ? columnWidth : std::min(columnWidth, std::max(playerWidth, kMinControlsWidth));
    const int blockHeight = playerHeight + kBelowPlayer;
    // Centres the player and the band under it vertically; when they fill the height, the top
    // stays at `kPad`.
    const int top = kPad + std::max(0, (height - blockHeight) / 2);
    const int centreX = kPad + columnWidth / 2;
    layout.player = QRect(centreX - playerWidth / 2, top, playerWidth, playerHeight);
    placeControls(layout, centreX, layout.player.bottom() + 1, controlsWidth);
    layout.card = QRect(size.width() - kPad - cardWidth, kPad, cardWidth, height);
    return layout;
  }
  const int columnWidth = std::max(0, size.width() - 2 * kPad);
  // In the narrow layout the player takes this share of the screen height, smaller when compact.
  const double share = compact ? 0.18 : 0.34;
  const int playerWidth = std::clamp(int(size.height() * share * aspect), 0, columnWidth);
  const int playerHeight = int(playerWidth / aspect);
  const int centreX = size.width() / 2;
  layout.player = QRect(centreX - playerWidth / 2, kPad / 2, playerWidth, playerHeight);
  placeControls(layout, centreX, layout.player.bottom() + 1, columnWidth);
  // The card begins half a pad under the scrubber and runs to half a pad above the bottom, with a
  // height of 0 if nothing is left.
  const int cardTop = layout.scrubber.bottom() + 1 + kPad / 2;
  layout.card = QRect(kPad, cardTop, columnWidth, std::max(0, size.height() - cardTop - kPad / 2));
  return layout;
}

double playerAspect(bool ready, int videoWidth, int videoHeight, bool reframed, double frameRatio) {
  // Without a ready video or a usable size, the player is 0.5625 wide per unit of height.
  if (!ready || videoWidth < 1 || videoHeight < 1) return 0.5625;
  return reframed ? frameRatio : double(videoWidth) / videoHeight;
}

}  // namespace vexila
