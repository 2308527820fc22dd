/*
 * Creates libcurl transfer handles, setting libcurl up once before the first.
 */
#include "speech/curl_handles.h"

#include <mutex>

namespace vexila {

CurlHandle newCurlHandle() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  return CurlHandle(curl_easy_init());
}

}  // namespace vexila
