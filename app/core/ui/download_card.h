#pragma once

#include <QAbstractButton>

namespace vexila {

class Downloads;

// Shown only while models download: a download icon, "Đang tải model " and the labels of the
// models downloading, the overall progress as a percentage and a bar of it. Pressing it asks
// for the models page.
class DownloadCard : public QAbstractButton {
  Q_OBJECT

 public:
  explicit DownloadCard(Downloads &downloads, QWidget *parent = nullptr);

  // "Đang tải model Chuẩn, Nhanh" for what is downloading now.
  QString headline() const;
  // round(overall × 100) + "%".
  QString percentText() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  void _follow();

  Downloads &_downloads;
};

}  // namespace vexila
