#pragma once

#include "core/ui/overlay.h"

#include <QFuture>
#include <QPromise>
#include <QVariant>

#include <memory>

namespace vexila {

// The value `overlay` closes with (invalid when dismissed), for a coroutine to await. When
// the overlay goes without closing (its window closed), the future ends cancelled.
inline QFuture<QVariant> overlayResult(Overlay *overlay) {
  auto promise = std::make_shared<QPromise<QVariant>>();
  promise->start();
  QFuture<QVariant> future = promise->future();
  QObject::connect(overlay, &Overlay::closed, overlay, [promise](const QVariant &value) {
    promise->addResult(value);
    promise->finish();
  });
  return future;
}

}  // namespace vexila
