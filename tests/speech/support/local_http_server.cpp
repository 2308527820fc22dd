#include "local_http_server.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Codes outside this list still get a well-formed status line, with the generic phrase "Status".
const char *reasonPhrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 206:
      return "Partial Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 404:
      return "Not Found";
    default:
      return "Status";
  }
}

// Loops because send may write only part of the buffer. MSG_NOSIGNAL turns a write to a closed
// peer into an error return instead of a SIGPIPE that would end the test process. A zero or
// negative return gives false.
bool sendAll(int fd, const char *data, size_t size) {
  while (size > 0) {
    const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
    if (sent <= 0) return false;
    data += sent;
    size -= size_t(sent);
  }
  return true;
}

// The cast to unsigned char keeps std::tolower defined for bytes above 127.
std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

// Reads until the blank line that ends the head and ignores any bytes after it. It keeps only the
// method, the path and a Range header, whose name is matched case-insensitively. It returns
// nullopt when the client closes or fails first. For example, "GET /a HTTP/1.1\r\nRange:
// bytes=10-\r\n\r\n" gives method "GET", path "/a" and range "bytes=10-".
std::optional<HttpRequest> readRequest(int fd) {
  std::string head;
  char buffer[4096];
  while (head.find("\r\n\r\n") == std::string::npos) {
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) return std::nullopt;
    head.append(buffer, size_t(got));
  }
  HttpRequest request;
  size_t lineEnd = head.find("\r\n");
  const std::string first = head.substr(0, lineEnd);
  const size_t space1 = first.find(' ');
  const size_t space2 = first.find(' ', space1 + 1);
  request.method = first.substr(0, space1);
  request.path = first.substr(space1 + 1, space2 - space1 - 1);
  // Each pass takes one header line. The loop ends when the next CRLF sits right at the line
  // start, which is the empty line closing the head.
  for (size_t start = lineEnd + 2; (lineEnd = head.find("\r\n", start)) != start; start = lineEnd + 2) {
    const std::string line = head.substr(start, lineEnd - start);
    const size_t colon = line.find(':');
    if (colon != std::string::npos && lower(line.substr(0, colon)) == "range")
      request.range = line.substr(line.find_first_not_of(' ', colon + 1));
  }
  return request;
}

}  // namespace

// Only the start of the range is read: stoull stops at the '-'. A 100-byte file asked for
// "bytes=10-19" therefore answers 206 with bytes 10 to 99 and "Content-Range: bytes 10-99/100".
// Without a "bytes=" prefix, or with honourRange false, the answer is 200 with the whole content.
HttpReply fileReply(const std::string &content, const HttpRequest &request, bool honourRange) {
  HttpReply reply;
  const std::string prefix = "bytes=";
  if (!honourRange || request.range.rfind(prefix, 0) != 0) {
    reply.body = content;
    return reply;
  }
  const uint64_t from = std::stoull(request.range.substr(prefix.size()));
  reply.status = 206;
  // The clamp keeps substr from throwing when the asked start lies past the end; the body is then
  // empty.
  reply.body = content.substr(std::min<uint64_t>(from, content.size()));
  reply.headers.push_back("Content-Range: bytes " + std::to_string(from) + "-" + std::to_string(content.size() - 1) +
                          "/" + std::to_string(content.size()));
  return reply;
}

// Gives only a Location header and a short body; the caller picks the redirect status.
HttpReply redirectReply(const std::string &location, int status) {
  HttpReply reply;
  reply.status = status;
  reply.headers.push_back("Location: " + location);
  reply.body = "moved";
  return reply;
}

// The zeroed address asks for port 0, so the kernel picks a free port, and getsockname reads it
// back. Any failing step throws. The accept thread starts last, once `_port` is known.
LocalHttpServer::LocalHttpServer() {
  _listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int yes = 1;
  ::setsockopt(_listenFd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(_listenFd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(_listenFd, 64) != 0 ||
      ::getsockname(_listenFd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
    throw std::runtime_error("local HTTP server: cannot listen");
  _port = ntohs(address.sin_port);
  _acceptThread = std::thread([this] { acceptLoop(); });
}

LocalHttpServer::~LocalHttpServer() {
  {
    std::lock_guard lock(_mutex);
    _stopping = true;
    // Shutting down the client sockets wakes threads blocked in recv or send on them; each serve
    // thread still closes its own descriptor.
    for (int fd : _clients) ::shutdown(fd, SHUT_RDWR);
  }
  // Releases connections parked in waitForStop; `_stopping` is already set, so their wait
  // predicate holds.
  _stopped.notify_all();
  ::shutdown(_listenFd, SHUT_RDWR);
  _acceptThread.join();
  ::close(_listenFd);
  // The connection threads are moved out under the lock but joined outside it. Each of them locks
  // `_mutex` while finishing, so joining under the lock would deadlock. The accept thread is
  // already joined, so no new thread can be added.
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(_mutex);
    threads.swap(_threads);
  }
  for (std::thread &thread : threads) thread.join();
}

// A second call for the same path replaces the handler. Matching is by exact path, so a query
// string is part of the key.
void LocalHttpServer::route(const std::string &path, Handler handler) {
  std::lock_guard lock(_mutex);
  _routes[path] = std::move(handler);
}

void LocalHttpServer::serveFile(const std::string &path, const std::string &content, bool honourRange) {
  // The lambda holds its own copy of the content, so the caller's string need not outlive the
  // route.
  route(path, [content, honourRange](const HttpRequest &request) { return fileReply(content, request, honourRange); });
}

std::string LocalHttpServer::url(const std::string &path) const {
  return "http://127.0.0.1:" + std::to_string(_port) + path;
}

std::vector<HttpRequest> LocalHttpServer::requests() const {
  // Returns a copy taken under the lock, so callers can read it while connections keep arriving.
  std::lock_guard lock(_mutex);
  return _requests;
}

int LocalHttpServer::requestCount(const std::string &path) const {
  std::lock_guard lock(_mutex);
  return int(std::count_if(_requests.begin(), _requests.end(),
                           [&](const HttpRequest &request) { return request.path == path; }));
}

void LocalHttpServer::acceptLoop() {
  for (;;) {
    // Fails once the destructor shuts down the listening socket, which ends the loop.
    const int fd = ::accept4(_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    std::lock_guard lock(_mutex);
    // A connection accepted during shutdown is closed at once. Registering its fd and thread in
    // the same locked step means the destructor sees both or neither.
    if (_stopping) {
      ::close(fd);
      return;
    }
    _clients.push_back(fd);
    _threads.emplace_back([this, fd] { serve(fd); });
  }
}

void LocalHttpServer::serve(int fd) {
  if (const std::optional<HttpRequest> request = readRequest(fd)) {
    // The handler is copied out and called without the lock held, so a slow handler does not block
    // other connections. It can also call route or requests without deadlocking.
    Handler handler;
    {
      std::lock_guard lock(_mutex);
      _requests.push_back(*request);
      const auto found = _routes.find(request->path);
      if (found != _routes.end()) handler = found->second;
    }
    HttpReply reply;
    if (handler) {
      reply = handler(*request);
    } else {
      reply.status = 404;
      reply.body = "not found";
    }
    std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + reasonPhrase(reply.status) + "\r\n";
    // An explicit contentLength wins, even when it disagrees with what is sent. Otherwise the
    // length is body size × repeat, e.g. "abc" repeated 4 times announces 12. An endless reply
    // (repeat 0) announces no length.
    const std::optional<uint64_t> length = reply.contentLength ? reply.contentLength
                                           : reply.repeat > 0
                                               ? std::optional<uint64_t>(reply.body.size() * reply.repeat)
                                               : std::nullopt;
    if (length) head += "Content-Length: " + std::to_string(*length) + "\r\n";
    for (const std::string &header : reply.headers) head += header + "\r\n";
    head += "Connection: close\r\n\r\n";
    // The connection stalls only when the head and the body up to the cut were all sent. It then
    // stays open until the destructor sets `_stopping`.
    if (sendAll(fd, head.data(), head.size()) && sendBody(fd, reply) && reply.stallAtCut) waitForStop();
  }
  {
    std::lock_guard lock(_mutex);
    // The fd leaves `_clients` before it is closed, so the destructor never shuts down a
    // descriptor number the system has already reused.
    _clients.erase(std::find(_clients.begin(), _clients.end(), fd));
  }
  ::close(fd);
}

// Sends the body, repeated, up to the cut; false when the client went away.
bool LocalHttpServer::sendBody(int fd, const HttpReply &reply) {
  // Each round sends at most what is left before the cut. A 10-byte body with repeat 3 and
  // cutAfter 25 sends 10, 10 and then 5 bytes. Without a cut, the limit is effectively unlimited.
  uint64_t left = reply.cutAfter.value_or(UINT64_MAX);
  for (uint64_t round = 0; reply.repeat == 0 || round < reply.repeat; ++round) {
    // An empty body stops at once, so an endless reply with no bytes cannot spin.
    if (reply.body.empty() || left == 0) break;
    const size_t part = size_t(std::min<uint64_t>(left, reply.body.size()));
    if (!sendAll(fd, reply.body.data(), part)) return false;
    left -= part;
  }
  return true;
}

void LocalHttpServer::waitForStop() {
  std::unique_lock lock(_mutex);
  // The predicate covers spurious wakeups, and it also covers the case where stopping was set
  // before this wait began.
  _stopped.wait(lock, [this] { return _stopping; });
}

// Binding to port 0 yields a kernel-chosen free port. The socket is closed without ever listening,
// so a connection to that port is refused.
int closedLocalPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}
