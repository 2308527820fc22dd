#pragma once

// Times as the editor and its players write them.

#include <QString>

namespace vexila {

// Minutes, ":" and seconds with two digits: 75 000 ms is "1:15", 9 000 ms "0:09".
QString clockText(qint64 ms);
// The same with tenths of a second: 4 250 ms is "0:04.2".
QString tenthsText(qint64 ms);
// A cue's span: the start and end as tenths joined by " → " ("0:04.2 → 0:06.9").
QString spanText(qint64 startMs, qint64 endMs);
// Seconds with one decimal, a decimal comma and " giây": 1 500 ms is "1,5 giây".
QString secondsText(qint64 ms);

}  // namespace vexila
