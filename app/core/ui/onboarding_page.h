#pragma once

#include "core/ui/page.h"
#include "core/video_engine_client.h"

#include <optional>

class QLabel;
class QPushButton;

namespace vexila {

class AppServices;
class PageDots;
class PageSlider;

// The first-run guide: two pages about the application, then one that suggests a model for
// this machine, says how big it is and whether the network suits, and starts its download.
// Finishing marks the guide done in the settings and closes it.
class OnboardingPage : public Page {
  Q_OBJECT

 public:
  explicit OnboardingPage(AppServices &services, QWidget *parent = nullptr);

  // The page shown, or being slid to.
  int currentPage() const;
  // Slides to `page` (0 … 2).
  void goTo(int page);
  QPushButton *skipButton() const { return _skip; }
  QPushButton *nextButton() const { return _next; }
  QPushButton *mainButton() const { return _main; }
  QPushButton *otherModelButton() const { return _other; }
  QPushButton *laterButton() const { return _later; }
  // The suggestion card's texts, top to bottom.
  QStringList suggestionTexts() const;

 protected:
  void keyPressEvent(QKeyEvent *event) override;
  void showEvent(QShowEvent *event) override;

 private:
  QWidget *_introPage(const QString &icon, const QString &title, const QString &text);
  QWidget *_modelPage();
  void _setDevice(const std::optional<DeviceInfo> &device);
  void _follow();
  void _mainAction();
  void _chooseOther();
  void _finish();

  AppServices &_services;
  std::optional<DeviceInfo> _device;
  PageSlider *_pages;
  PageDots *_dots;
  QPushButton *_skip;
  QPushButton *_next;
  QPushButton *_main;
  QPushButton *_other;
  QPushButton *_later;
  QWidget *_modelActions;
  QLabel *_suggestion;
  QLabel *_size;
  QLabel *_note;
  QLabel *_memory;
  QLabel *_network;
  bool _finished = false;
};

}  // namespace vexila
