#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// A small HTTP/1.1 server on 127.0.0.1 for tests and benchmarks. Each route answers with
// a reply that can misbehave on purpose: ignore ranges, redirect, cut the body, stall, send
// more than it announced or never end.
struct HttpRequest {
  std::string method;
  std::string path;
  std::string range;  // value of the Range header, empty without one
};

struct HttpReply {
  int status = 200;
  std::vector<std::string> headers;  // extra "Name: value" lines
  std::string body;
  uint64_t repeat = 1;                    // the body is sent this many times; 0 = without end
  std::optional<uint64_t> contentLength;  // announced length; default body × repeat (none when endless)
  std::optional<uint64_t> cutAfter;       // body bytes sent before the server stops sending
  bool stallAtCut = false;                // at the cut, keep the connection open instead of closing it
};

// The whole file, or the asked range of it with 206 when `honourRange` is set.
HttpReply fileReply(const std::string &content, const HttpRequest &request, bool honourRange = true);
HttpReply redirectReply(const std::string &location, int status = 302);

class LocalHttpServer {
 public:
  using Handler = std::function<HttpReply(const HttpRequest &)>;

  LocalHttpServer();   // listens on a free port of 127.0.0.1
  ~LocalHttpServer();  // closes every connection and waits for its threads

  void route(const std::string &path, Handler handler);
  void serveFile(const std::string &path, const std::string &content, bool honourRange = true);
  std::string url(const std::string &path) const;
  int port() const { return _port; }

  std::vector<HttpRequest> requests() const;
  int requestCount(const std::string &path) const;

 private:
  void acceptLoop();
  void serve(int fd);
  bool sendBody(int fd, const HttpReply &reply);
  void waitForStop();

  int _listenFd = -1;
  int _port = 0;
  bool _stopping = false;
  mutable std::mutex _mutex;
  std::condition_variable _stopped;
  std::map<std::string, Handler> _routes;
  std::vector<HttpRequest> _requests;
  std::vector<int> _clients;
  std::vector<std::thread> _threads;
  std::thread _acceptThread;
};

// A port on 127.0.0.1 where nothing listens.
int closedLocalPort();
