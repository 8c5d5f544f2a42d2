// The baseline of the tool benchmark: reads a hex group log from standard
// input and splits every line into its blocks, doing nothing else. Prints
// the number of lines and blocks.
#include <cstdio>
#include <cstdint>

int main() {
  static char buf[1 << 20];
  uint64_t lines = 0, blocks = 0, fold = 0;
  bool in_word = false;
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, stdin)) > 0) {
    for (std::size_t i = 0; i < n; ++i) {
      const char c = buf[i];
      if (c == '\n') {
        ++lines;
        in_word = false;
      } else if (c == ' ') {
        in_word = false;
      } else {
        if (!in_word) ++blocks;
        in_word = true;
        fold = fold * 31 + static_cast<unsigned char>(c);
      }
    }
  }
  std::printf("%llu lines, %llu blocks (%llx)\n", static_cast<unsigned long long>(lines),
              static_cast<unsigned long long>(blocks),
              static_cast<unsigned long long>(fold & 0xFF));
  return 0;
}
