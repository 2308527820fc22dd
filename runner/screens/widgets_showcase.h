#pragma once

#include "core/ui/page.h"

namespace vexila {

// Every shared widget and themed control on one page, each enabled and disabled, for the
// screen gallery.
class WidgetsShowcase : public Page {
  Q_OBJECT

 public:
  explicit WidgetsShowcase(QWidget *parent = nullptr);
};

}  // namespace vexila
