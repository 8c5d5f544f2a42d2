// The one shape of every harness: a libFuzzer entry point, which the fuzz
// build links with libFuzzer and the replay build with replay_main.cpp (a
// main that runs the entry over files or stdin). A broken property aborts,
// which both libFuzzer and the replay main report as a finding.
#ifndef ZELRDS_FUZZ_HARNESS_H
#define ZELRDS_FUZZ_HARNESS_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size);

namespace zel::fuzz {

[[noreturn]] inline void fail(const char *what, const char *file, int line) {
  std::fprintf(stderr, "zelrds fuzz: property broken: %s (%s:%d)\n", what, file, line);
  std::abort();
}

}  // namespace zel::fuzz

#define ZF_CHECK(cond)                                         \
  do {                                                         \
    if (!(cond)) ::zel::fuzz::fail(#cond, __FILE__, __LINE__); \
  } while (0)

#define ZF_FAIL(what) ::zel::fuzz::fail(what, __FILE__, __LINE__)

#endif  // ZELRDS_FUZZ_HARNESS_H
