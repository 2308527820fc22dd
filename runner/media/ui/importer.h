#pragma once

#include "core/method_channel.h"

#include <QFileDialog>
#include <QObject>
#include <QPointer>

namespace vexila::media {

// Answers the import channel "morvelin/import" for as long as it lives: `pickFile` lets the
// user choose one video file in a file dialog; `takeShared` and `takeSharedText` answer null,
// as this program receives no shared items.
class Importer : public QObject {
  Q_OBJECT

 public:
  Importer();
  ~Importer() override;

  void handle(const MethodCall &call, ReplySink reply);

  // The dialog of the pick in progress, or nullptr.
  QFileDialog *openDialog() const { return _dialog; }

 private:
  void pickFile(ReplySink reply);
  void finishPick(const QString &path);

  ReplySink _pickResult;  // the reply of the open pick; empty when none is open
  QPointer<QFileDialog> _dialog;
};

// Creates the importer for the life of the application; call once, after the QApplication exists.
void registerImporter();

}  // namespace vexila::media
