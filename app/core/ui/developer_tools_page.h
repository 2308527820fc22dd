#pragma once

#include "core/ui/page.h"

class QTabWidget;

namespace vexila {

class AppServices;
class BurnInBenchTab;
class WhisperBenchTab;

// "Công cụ đo": measuring tools for developers over files copied into the data folder, in
// the tabs "Whisper" and "Burn-in".
class DeveloperToolsPage : public Page {
  Q_OBJECT

 public:
  explicit DeveloperToolsPage(AppServices &services, QWidget *parent = nullptr);

  QTabWidget *tabs() const { return _tabs; }
  WhisperBenchTab *whisper() const { return _whisper; }
  BurnInBenchTab *burnIn() const { return _burnIn; }
  bool isBusy() const override;

 private:
  QTabWidget *_tabs;
  WhisperBenchTab *_whisper;
  BurnInBenchTab *_burnIn;
};

}  // namespace vexila
