// For the tests that need a process of their own (one that keeps SIGPIPE at its default):
//   https_get_child URL [STOP_AFTER_MS]
// makes one request with the settings of the environment, asking it to stop after the given
// time, and prints "status N: error". It exits with 0 whatever the request's outcome: only a
// signal ends it otherwise.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stop_token>
#include <string>
#include <thread>

#include "networkconfig/https_get.h"

namespace {

// At namespace scope: GCC 12 takes a local stop_source's construction for a read of itself.
std::stop_source stop;

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: https_get_child URL [STOP_AFTER_MS]\n");
    return 2;
  }
  std::jthread stopper;
  if (argc > 2) {
    const auto after = std::chrono::milliseconds(std::atoi(argv[2]));
    stopper = std::jthread([after](std::stop_token) {
      std::this_thread::sleep_for(after);
      stop.request_stop();
    });
  }
  common_drave::HttpsRequest request{argv[1], {}, 1 << 20};
  request.stop = stop.get_token();
  std::string body;
  const common_drave::HttpsResult got = common_drave::HttpsGetText(request, &body);
  std::printf("status %d: %s\n", int(got.status), got.error.c_str());
  return 0;
}
