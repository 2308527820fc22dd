#pragma once

#include "frame_timing.h"

#include <QString>

// The home screen's figures with 500 projects of 200 cues each, made under `folder`: opening
// the page until its first cards are painted (target ≤ 300 ms), scrolling the grid (target
// ≥ 50 frames/s) and filtering by a typed query (target ≤ 30 ms per keystroke).
void printHomeFigures(TimedApplication &app, const QString &folder);
