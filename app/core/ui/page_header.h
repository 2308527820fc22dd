#pragma once

#include <QWidget>

class QLabel;

namespace vexila {

class CircleButton;

// The top of a pushed page: a round back button ("Quay lại") and the page's title on one
// line (elided when too long). The button pops the page from its navigator.
class PageHeader : public QWidget {
  Q_OBJECT

 public:
  explicit PageHeader(const QString &title, QWidget *parent = nullptr);
  CircleButton *backButton() const { return _back; }
  void setTitle(const QString &title);
  QString title() const { return _title; }

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  QString _title;
  CircleButton *_back;
  QLabel *_label;
};

}  // namespace vexila
