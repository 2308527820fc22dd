/*
 * Turns a failed subtitle run's exception into the sentence shown to the user.
 */
#include "youtube/youtube_errors.h"

namespace vexila {

QString youtubeFailureText(const std::exception_ptr &failure) {
  try {
    // The exception is rethrown so that the catch clauses choose by type, with UserError tried
    // first.
    std::rethrow_exception(failure);
  } catch (const UserError &e) {
    return e.message();
  } catch (const YoutubeNetworkError &) {
    return QStringLiteral("Mạng bị gián đoạn. Kiểm tra kết nối rồi thử lại.");
  } catch (...) {
    return QStringLiteral("Chưa tạo được phụ đề. Âm thanh có thể bị giới hạn truy cập. Hãy thử lại.");
  }
}

}  // namespace vexila
