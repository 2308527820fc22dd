#pragma once

#include <QRect>
#include <QSize>

namespace vexila {

// Where the parts of the editor lie in a screen of `size`.
//
// Wide (from 900): the player, the controls and the scrubber centred as one column on the
// left, the cue list card on the right at 34 % of the width (360 … 520). The player is as
// tall as the height less 96 allows at `aspect`, within the column's width; the controls
// and scrubber are as wide as the column under 560, else as the player but at least 560.
// Narrow: one column of the player (0.34 of the height tall at `aspect`, 0.18 when compact),
// the controls, the scrubber and the card filling the rest.
struct EditorLayout {
  QRect player;
  QRect controls;
  QRect scrubber;
  QRect card;
};

EditorLayout editorLayout(QSize size, double aspect, bool wide, bool compact);

// The shape of the player: 9:16 until the video is ready; then the frame's ratio when the
// project is reframed, else the video's own.
double playerAspect(bool ready, int videoWidth, int videoHeight, bool reframed, double frameRatio);

}  // namespace vexila
