#pragma once

#include <cstdint>

namespace vexila::media {

// The machine's physical memory in bytes; 0 when unknown.
int64_t physicalMemoryBytes();

struct NetworkFacts {
  bool online = false;
  bool metered = false;
};

// Watches the network through Qt's network information backend, or, where none loads,
// through the machine's interfaces (online when a non-loopback interface is up with an
// address; metered unknown, so false). Create and read it on the main thread.
class NetworkMonitor {
 public:
  NetworkMonitor();
  NetworkFacts current() const;

 private:
  bool _backend = false;
};

}  // namespace vexila::media
