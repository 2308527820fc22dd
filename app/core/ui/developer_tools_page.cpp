/*
 * Builds the developer tools page: a header over a document-mode tab widget holding the Whisper
 * and Burn-in bench tabs. Each tab is wrapped in a resizable scroll area and a ReadableWidth. Both
 * tabs read the services' data folder, and switching tabs makes the newly shown one rescan it.
 */
#include "core/ui/developer_tools_page.h"

#include "core/app_services.h"
#include "core/ui/burn_in_bench_tab.h"
#include "core/ui/page_header.h"
#include "core/ui/readable_width.h"
#include "core/ui/whisper_bench_tab.h"

#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace vexila {

namespace {

// Wraps a tab so that long content scrolls. The scroll area takes no focus itself, which leaves
// keyboard focus to the tab's controls.
QScrollArea *scrolling(QWidget *tab) {
  auto *scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setFocusPolicy(Qt::NoFocus);
  scroll->setWidget(new ReadableWidth(tab));
  return scroll;
}

}  // namespace

DeveloperToolsPage::DeveloperToolsPage(AppServices &services, QWidget *parent)
    : Page(QStringLiteral("Công cụ đo"), parent),
      _tabs(new QTabWidget),
      _whisper(new WhisperBenchTab(services.dataDir())),
      _burnIn(new BurnInBenchTab(services.dataDir())) {
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(new PageHeader(QStringLiteral("Công cụ đo")));
  _tabs->addTab(scrolling(_whisper), QStringLiteral("Whisper"));
  _tabs->addTab(scrolling(_burnIn), QStringLiteral("Burn-in"));
  _tabs->setDocumentMode(true);
  _tabs->tabBar()->setAccessibleName(QStringLiteral("Công cụ đo"));
  column->addWidget(_tabs, 1);
  // Each tab looks at the data folder again when it is opened.
  connect(_tabs, &QTabWidget::currentChanged, this, [this](int index) {
    // Index 0 is the Whisper tab and any other index the Burn-in tab, following the addTab order
    // above.
    if (index == 0) {
      _whisper->rescan();
    } else {
      _burnIn->rescan();
    }
  });
}

// Only a running Whisper bench makes the page busy; the Burn-in tab is not consulted.
bool DeveloperToolsPage::isBusy() const { return _whisper->isRunning(); }

}  // namespace vexila
