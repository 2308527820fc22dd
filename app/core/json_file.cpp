#include "core/json_file.h"

namespace vexila {

Json parseJson(std::string_view text) {
  if (qint64(text.size()) > kMaxJsonBytes) throw JsonFormatError("JSON text too large");
  // `depth` counts the arrays and objects around the one that starts.
  const Json::parser_callback_t limitDepth = [](int depth, Json::parse_event_t event, Json &) {
    const bool starts = event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
    if (starts && depth >= kMaxJsonDepth) throw JsonFormatError("JSON nested too deeply");
    return true;
  };
  try {
    return Json::parse(text, limitDepth);
  } catch (const Json::exception &e) {
    throw JsonFormatError(e.what());
  }
}

Json readJsonFile(QFile &file) {
  if (file.size() > kMaxJsonBytes) throw JsonFormatError("JSON file too large");
  // Read piece by piece: a read of n bytes first allocates all n, and asking for the limit at
  // once would allocate (and, under the sanitizers, clear) 32 MiB for a file of a few hundred bytes.
  constexpr qint64 kPiece = qint64(64) << 10;
  QByteArray bytes;
  while (bytes.size() <= kMaxJsonBytes) {
    const QByteArray piece = file.read(kPiece);
    if (piece.isEmpty()) break;
    bytes += piece;
  }
  return parseJson(std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

}  // namespace vexila
