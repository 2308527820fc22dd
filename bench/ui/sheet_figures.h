#pragma once

#include <QString>

// The editor sheets' figures: opening the style sheet with 20 saved styles (target ≤ 150 ms),
// the live overlay while the size or position slider is dragged at 1080 × 1920 (target
// ≥ 30 frames/s), and the cut-silences summary per slider step on a 30-minute talk (target
// ≤ 16 ms). Projects and saved styles are made under `folder`.
void printSheetFigures(const QString &folder);
