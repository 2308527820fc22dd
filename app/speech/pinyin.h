#pragma once

// The pinyin line of Chinese subtitles.

#include <QString>

namespace vexila {

// Whether the text holds a Han character (U+3400–U+4DBF, U+4E00–U+9FFF, U+F900–U+FAFF).
bool hasHan(const QString &text);

// True for the Chinese recognition languages, "zh" and "yue".
bool isChineseCode(const QString &code);

// Every run of Han characters becomes tone-marked syllables, Chinese punctuation its Latin
// counterpart, and the spacing is tidied to read like a Latin sentence. Results are cached
// process-wide (the renderer asks on every frame).
QString toPinyin(const QString &text);

}  // namespace vexila
