// Allocation counter: the benchmark binary is linked with --wrap for the C
// and C++ allocation functions, so every allocation made by code linked into
// it (the static library included) passes through here.
#include <cstddef>
#include <cstdint>

#include "bench.h"

namespace {
bool g_counting = false;
uint64_t g_allocations = 0;

void note() {
  if (g_counting) ++g_allocations;
}
}  // namespace

extern "C" {
void *__real_malloc(std::size_t n);
void *__real_calloc(std::size_t n, std::size_t size);
void *__real_realloc(void *p, std::size_t n);
void *__real__Znwm(std::size_t n);
void *__real__Znam(std::size_t n);
void *__wrap_malloc(std::size_t n);
void *__wrap_calloc(std::size_t n, std::size_t size);
void *__wrap_realloc(void *p, std::size_t n);
void *__wrap__Znwm(std::size_t n);
void *__wrap__Znam(std::size_t n);

void *__wrap_malloc(std::size_t n) {
  note();
  return __real_malloc(n);
}
void *__wrap_calloc(std::size_t n, std::size_t size) {
  note();
  return __real_calloc(n, size);
}
void *__wrap_realloc(void *p, std::size_t n) {
  note();
  return __real_realloc(p, n);
}
void *__wrap__Znwm(std::size_t n) {
  note();
  return __real__Znwm(n);
}
void *__wrap__Znam(std::size_t n) {
  note();
  return __real__Znam(n);
}
}  // extern "C"

namespace zel::bench {

void count_allocations(bool on) {
  if (on) g_allocations = 0;
  g_counting = on;
}

uint64_t allocations() { return g_allocations; }

}  // namespace zel::bench
