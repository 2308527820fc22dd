#pragma once

#include <QWidget>

class QPushButton;

namespace vexila {

// The home screen without projects: a large circle with a video icon, "Chưa có dự án nào",
// what the application does, the three steps and the large button "Tạo dự án đầu tiên";
// at most 520 wide, centred in 72 % of the height it is given.
class HomeEmptyState : public QWidget {
  Q_OBJECT

 public:
  explicit HomeEmptyState(QWidget *parent = nullptr);
  QPushButton *createButton() const { return _create; }

 private:
  QPushButton *_create;
};

}  // namespace vexila
