#pragma once

#include "core/video_engine_client.h"
#include "speech/model_catalogue.h"

#include <QFuture>

#include <optional>

class QWidget;

namespace vexila {

// The machine's memory and network, or none when the media engine cannot tell.
QFuture<std::optional<DeviceInfo>> readDevice();

// The model suggested for the machine: by its memory when known, else "ggml-small-q5_1.bin".
ModelInfo suggestedModel(const ModelCatalogue &catalogue, const std::optional<DeviceInfo> &device);

// Whether to download `model` now: yes on an unmetered network or when the network is
// unknown; on a metered one the user decides in a dialog; offline a message says why not.
// No (without asking) when `context` has gone meanwhile.
QFuture<bool> confirmDownload(QWidget *context, const ModelInfo &model);

}  // namespace vexila
