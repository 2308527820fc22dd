#pragma once

#include <QWidget>

namespace vexila {

// Holds one child centred and at most `maxWidth` wide (the rest of the width stays empty),
// so that lines of text stay readable on wide windows.
class ReadableWidth : public QWidget {
  Q_OBJECT

 public:
  explicit ReadableWidth(QWidget *child, int maxWidth = 680, QWidget *parent = nullptr);
};

}  // namespace vexila
