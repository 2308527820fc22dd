#pragma once

// Filler sounds (ờ, ừm, uh …): finding them among the recognised words and taking them out of
// the cue texts.

#include "speech/cuts.h"

#include <utility>

namespace vexila {

// Whether a word is a filler (compared in NFC after normWord).
bool isFiller(const QString &word);

// One cut per recognised word that is a filler, with the word's times, in word order.
Cuts fillerCuts(const Segments &words);

// (normalized filler, count) over the display words of all cues, most frequent first; equal
// counts keep the order in which the fillers were first met.
QList<std::pair<QString, int>> countFillers(const Segments &cues);

// The text without its fillers, with sentence ends and capitals repaired.
QString stripFillers(const QString &text);

// Segments with their fillers taken out; cues left empty are dropped.
Segments removeFillers(const Segments &cues);

}  // namespace vexila
