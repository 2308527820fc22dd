#pragma once

#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;

namespace vexila {

class Project;

// The project page of a video without cues while no job runs: the dimmed picture with a
// subtitle badge (a warning after a failure), "Chưa có phụ đề" or "Chưa tạo được phụ đề", the
// failure or a word about the stopped recognition, "Tạo phụ đề" or "Thử lại", and the
// recognition language with "Đổi".
class NoCuesView : public QWidget {
  Q_OBJECT

 public:
  NoCuesView(const Project &project, const std::optional<QString> &error, QWidget *parent = nullptr);

  QString heading() const;
  QString text() const;
  QPushButton *startButton() const { return _start; }
  QPushButton *languageButton() const { return _language; }

 signals:
  void startRequested();
  void languageRequested();

 protected:
  void resizeEvent(QResizeEvent *event) override;

 private:
  class VideoThumb *_picture;
  QLabel *_heading;
  QLabel *_text;
  QPushButton *_start;
  QPushButton *_language;
};

}  // namespace vexila
