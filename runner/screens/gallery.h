#pragma once

#include <QList>
#include <QString>

#include <functional>

namespace vexila {

class Navigator;

// One image of the screen gallery: a name and how to bring the window into its state,
// starting from the placeholder home page.
struct GalleryShot {
  QString name;
  std::function<void(Navigator &navigator)> stage;
};

QList<GalleryShot> galleryShots();

}  // namespace vexila
