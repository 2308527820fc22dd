#pragma once

#include <QPixmap>
#include <QWidget>

namespace vexila {

// A picture box for a video: the image at a path when it exists, else a plain `ink` box;
// rounded 32 with a shadow (offset 0, 4; blur 16); optionally a dark vertical shade (40 % to
// 70 % black) so that a centred child stays readable on top.
class VideoThumb : public QWidget {
  Q_OBJECT

 public:
  VideoThumb(const QString &path, double aspect, int maxHeight, bool dim, QWidget *parent = nullptr);

  // The aspect ratio shown: `aspect` held to 0.56…1.78, or 1 when it is not positive.
  static double shownAspect(double aspect);
  // `maxHeight` held to 220…420.
  static int shownMaxHeight(int maxHeight);
  // The picture's size within `width`: as wide as it may be at the shown aspect.
  QSize pictureSize(int width) const;

  void setChild(QWidget *child);  // centred on top; the thumb owns it
  // A new aspect ratio (held as in the constructor), e.g. once the video has been read.
  void setAspect(double aspect);
  // A new limit of the height (held as in the constructor), e.g. a share of a changed window.
  void setMaxHeight(int maxHeight);
  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

  static constexpr int kShadowRoom = 10;

 protected:
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  // Where the picture lies in this widget.
  QRect pictureRect() const;

 private:
  QPixmap _image;
  double _aspect;
  int _maxHeight;
  bool _dim;
  QWidget *_child = nullptr;
};

}  // namespace vexila
