#pragma once

#include "core/ui/dialog.h"

class QWidget;

namespace vexila {

class ProjectJobs;

// The question before recognising a project again in `language` with the model `modelLabel`:
// the present cues, corrections included, are replaced by the new result.
DialogSpec retranscribeQuestion(const QString &language, const QString &modelLabel);

// "Nhận diện lại": asks with `retranscribeQuestion` over the window of `context` and, on yes,
// recognises the project of `jobs` again in `language`. Closing the dialog counts as no.
void confirmRetranscribe(QWidget *context, ProjectJobs &jobs, const QString &language);

}  // namespace vexila
