#pragma once

#include <QLineEdit>

class QAction;

namespace vexila {

// The house's search field: a filled line edit with a magnifying glass in front and a clear
// button, named for assistive technology by its placeholder. The glass takes the muted colour
// of the theme in use and follows a theme change.
class SearchField : public QLineEdit {
  Q_OBJECT

 public:
  explicit SearchField(const QString &placeholder, QWidget *parent = nullptr);

 protected:
  void changeEvent(QEvent *event) override;

 private:
  void _paintGlass();

  QAction *_glass;
};

}  // namespace vexila
