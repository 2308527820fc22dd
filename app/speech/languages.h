#pragma once

// Recognition languages with their Vietnamese names, and which speech models can translate.

#include <QList>
#include <QString>

namespace vexila {

struct Language {
  QString code;
  QString name;
};

// Shown first in every picker; "auto" asks the recogniser to detect the language.
const QList<Language> &commonLanguages();
// Shown after the common group, or behind "Ngôn ngữ khác…".
const QList<Language> &furtherLanguages();

// The Vietnamese name of a language code; the code itself when it is not listed.
QString languageName(const QString &code);

// Whether a speech model (by file name) can translate speech into English: turbo and
// PhoWhisper models cannot.
bool canTranslate(const QString &modelFile);

}  // namespace vexila
