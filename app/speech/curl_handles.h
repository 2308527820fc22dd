#pragma once

#include <curl/curl.h>
#include <memory>

namespace vexila {

// libcurl's handles as owning pointers, freed by their own cleanup call.
struct CurlCleanup {
  void operator()(CURL *curl) const { curl_easy_cleanup(curl); }
  void operator()(curl_slist *list) const { curl_slist_free_all(list); }
  void operator()(CURLU *url) const { curl_url_cleanup(url); }
};
using CurlHandle = std::unique_ptr<CURL, CurlCleanup>;
using CurlHeaders = std::unique_ptr<curl_slist, CurlCleanup>;
using CurlUrl = std::unique_ptr<CURLU, CurlCleanup>;

// A fresh transfer handle, or none when libcurl cannot make one. The first call sets libcurl up
// for the whole process (once, from whichever thread comes first).
CurlHandle newCurlHandle();

}  // namespace vexila
