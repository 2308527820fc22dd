#pragma once

#include <QString>

namespace vexila {

// How a speech model compares, for the models page: accuracy and speed on a scale of 1…4 and
// a note on what it lacks, by the model's file name.
struct ModelRatings {
  int accuracy = 2;
  int speed = 2;
  QString note;  // empty when there is nothing to add
};

ModelRatings modelRatings(const QString &file);

// A size as the model screens show it: bytes / 10^6 rounded, then " MB".
QString megabytesText(qint64 bytes);

}  // namespace vexila
