/*
 * Builds a page's scrolling column from a QScrollArea around a ReadableWidth and returns the inner
 * layout for the caller to fill.
 */
#include "core/ui/scrolling_column.h"

#include "core/ui/readable_width.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace vexila {

QVBoxLayout *addScrollingColumn(QWidget *page, int maxWidth) {
  auto *outer = new QVBoxLayout(page);
  outer->setContentsMargins(0, 0, 0, 0);
  auto *scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  // Resizable content makes the column follow the viewport's width, so a horizontal scroll bar is
  // never needed.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setFocusPolicy(Qt::NoFocus);
  auto *column = new QWidget;
  auto *layout = new QVBoxLayout(column);
  layout->setContentsMargins(24, 20, 24, 32);
  layout->setSpacing(14);
  // Top alignment keeps a few items at the top instead of spreading them down the page.
  layout->setAlignment(Qt::AlignTop);
  scroll->setWidget(new ReadableWidth(column, maxWidth));
  outer->addWidget(scroll);
  return layout;
}

}  // namespace vexila
