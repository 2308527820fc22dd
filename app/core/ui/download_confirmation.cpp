/*
 * Decides whether a model download should start now, based on the device state reported by the
 * video engine. readDevice turns an engine failure into an empty optional, and suggestedModel
 * picks a catalogue entry by total memory. confirmDownload chains the device state into one of
 * three outcomes: an immediate answer, a toast, or a metered-network dialog whose result becomes
 * the boolean.
 */
#include "core/ui/download_confirmation.h"

#include "core/ui/dialog.h"
#include "core/ui/overlay_result.h"
#include "core/ui/toast.h"
#include "speech/model_catalogue.h"
#include "speech/model_ratings.h"

#include <QPointer>

namespace vexila {

QFuture<std::optional<DeviceInfo>> readDevice() {
  // Any failure of the device query becomes an empty optional, so callers never get a failed
  // future from it.
  return VideoEngineClient::device().then([](const DeviceInfo &device) { return std::optional(device); }).onFailed([] {
    return std::optional<DeviceInfo>();
  });
}

ModelInfo suggestedModel(const ModelCatalogue &catalogue, const std::optional<DeviceInfo> &device) {
  // The entry of the catalogue in use, with its own download address.
  const QString file = device ? recommendedModel(device->totalRam).file : QStringLiteral("ggml-small-q5_1.bin");
  const ModelInfo *found = catalogue.find(file);
  // A file missing from the catalogue falls back to the first model, or to a default-constructed
  // one when the catalogue is empty.
  return found ? *found : catalogue.models.value(0);
}

QFuture<bool> confirmDownload(QWidget *context, const ModelInfo &model) {
  // A guarded pointer, so the continuation can tell whether the widget was deleted while the
  // device was being read.
  QPointer<QWidget> screen(context);
  // unwrap flattens the inner future from the dialog, so callers get a QFuture<bool> directly.
  return readDevice()
      .then(
          context,
          [screen, model](const std::optional<DeviceInfo> &device) -> QFuture<bool> {
            if (!screen) return QtFuture::makeReadyFuture(false);
            // Unknown device information is treated like an unmetered connection, and the download
            // is allowed.
            if (!device || (device->online && !device->metered)) return QtFuture::makeReadyFuture(true);
            if (!device->online) {
              showToast(screen, QStringLiteral("Chưa có kết nối mạng. Bật Wi-Fi rồi thử lại."));
              return QtFuture::makeReadyFuture(false);
            }
            const QString size = megabytesText(model.sizeBytes);
            Dialog *dialog = showDialog(
                screen, {QStringLiteral("Đang dùng dữ liệu di động"),
                         QStringLiteral("Model ") + model.label + QStringLiteral(" nặng ") + size +
                             QStringLiteral(". Nên chờ có Wi-Fi; bị ngắt giữa chừng thì lần sau tải "
                                            "tiếp, không mất phần đã tải."),
                         {{QStringLiteral("Để sau"), false, "text"}, {QStringLiteral("Vẫn tải"), true, ""}}});
            // Esc or a click outside closes with no value, which counts as no. Otherwise the
            // chosen action's boolean is the answer.
            return overlayResult(dialog).then([](const QVariant &value) { return value.isValid() && value.toBool(); });
          })
      .unwrap();
}

}  // namespace vexila
