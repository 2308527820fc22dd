#pragma once

#include "core/license_registry.h"
#include "core/ui/page.h"

namespace vexila {

// The first page of the window until the projects page exists: the name of the program and
// the way to the licence list.
class HomePlaceholderPage : public Page {
  Q_OBJECT

 public:
  explicit HomePlaceholderPage(QWidget *parent = nullptr);
};

}  // namespace vexila
