#pragma once

#include <QLineEdit>
#include <QPixmap>

namespace vexila {

// The house's search field: a filled line edit with a magnifying glass in front and a clear
// button, named for assistive technology by its placeholder. The glass takes the muted colour
// of the theme in use and follows a theme change; the text starts a small gap after it.
class SearchField : public QLineEdit {
  Q_OBJECT

 public:
  explicit SearchField(const QString &placeholder, QWidget *parent = nullptr);

 protected:
  void changeEvent(QEvent *event) override;
  void paintEvent(QPaintEvent *event) override;

 private:
  void _paintGlass();

  QPixmap _glass;
};

}  // namespace vexila
