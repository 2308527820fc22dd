#pragma once

class QVBoxLayout;
class QWidget;

namespace vexila {

// Fills `page` with a vertical scroll area whose content is one column, centred and at most
// `maxWidth` wide, with the house's page margins. Returns the column's layout.
QVBoxLayout *addScrollingColumn(QWidget *page, int maxWidth = 680);

}  // namespace vexila
