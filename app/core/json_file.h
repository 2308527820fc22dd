#pragma once

// Our own JSON files as they are read back: within limits, and with their numbers held to what
// the program can work with, so that a damaged or hand-edited file is refused or tamed rather
// than crashing the reader or driving a loop for ages.

#include "core/json_read.h"

#include <QFile>

#include <algorithm>
#include <string_view>

namespace vexila {

// Our files nest a few levels (arrays and objects within each other) and stay far below this
// size; a file past either limit is damaged (deep nesting would also exhaust the stack of
// whoever walks the value).
constexpr int kMaxJsonDepth = 64;
constexpr qint64 kMaxJsonBytes = qint64(32) << 20;

// The JSON value of `text`. Throws JsonFormatError when it is not JSON, or is longer or
// nested deeper than the limits above.
Json parseJson(std::string_view text);
// The JSON value of the whole of `file`, opened for reading; throws as parseJson does.
Json readJsonFile(QFile &file);

// The longest media a project can hold. Times read from a file are held to [0, this], so that
// no value can overflow the time arithmetic.
constexpr qint64 kLongestMediaMs = qint64(24) * 3600 * 1000;
inline qint64 heldTime(qint64 ms) { return std::clamp<qint64>(ms, 0, kLongestMediaMs); }

}  // namespace vexila
