#pragma once

#include "core/async_task.h"
#include "core/ui/dialog.h"

class QWidget;

namespace vexila {

class ProjectJobs;

// The question before recognising a project again in `language` with the model `modelLabel`:
// the present cues, corrections included, are replaced by the new result.
DialogSpec retranscribeQuestion(const QString &language, const QString &modelLabel);

// "Nhận diện lại", over the window of `context`: the language panel (the project's language
// marked), then `retranscribeQuestion` for the chosen one; on yes, the project of `jobs` is
// recognised again in it. Closing either the panel or the dialog changes nothing.
AsyncTask askToRetranscribe(QWidget *context, ProjectJobs &jobs);

}  // namespace vexila
