// Replays corpus files and crashers through a harness without libFuzzer:
// each argument is a file or a directory of files; no argument (or "-")
// reads one input from stdin. Exits 0 when every input ran through, and 1
// when a file or folder cannot be read or the folders hold no input.

// 64-bit file offsets and inode numbers on 32-bit targets too: without
// them readdir fails on large file systems (armhf under qemu), and a replay
// that reads nothing would pass.
#define _FILE_OFFSET_BITS 64

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "harness.h"

namespace {

bool read_stream(std::FILE *f, std::vector<uint8_t> *out) {
  uint8_t buf[4096];
  std::size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->insert(out->end(), buf, buf + n);
  return std::ferror(f) == 0;
}

// Copies the input to a buffer of its exact size, so that AddressSanitizer
// sees a read past its end as it would under libFuzzer.
void run_one(const std::vector<uint8_t> &bytes) {
  std::vector<uint8_t> exact(bytes);
  exact.shrink_to_fit();
  LLVMFuzzerTestOneInput(exact.empty() ? nullptr : exact.data(), exact.size());
}

bool run_file(const std::string &path, unsigned *count) {
  std::FILE *f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    std::fprintf(stderr, "replay: cannot open %s\n", path.c_str());
    return false;
  }
  std::vector<uint8_t> bytes;
  const bool ok = read_stream(f, &bytes);
  std::fclose(f);
  if (!ok) {
    std::fprintf(stderr, "replay: cannot read %s\n", path.c_str());
    return false;
  }
  run_one(bytes);
  ++*count;
  return true;
}

bool run_path(const std::string &path, unsigned *count) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    std::fprintf(stderr, "replay: no such file: %s\n", path.c_str());
    return false;
  }
  if (!S_ISDIR(st.st_mode)) return run_file(path, count);
  DIR *dir = opendir(path.c_str());
  if (dir == nullptr) {
    std::fprintf(stderr, "replay: cannot open folder %s\n", path.c_str());
    return false;
  }
  bool ok = true;
  for (;;) {
    errno = 0;
    const dirent *e = readdir(dir);
    if (e == nullptr) {
      if (errno != 0) {
        std::fprintf(stderr, "replay: cannot read folder %s: %s\n", path.c_str(),
                     std::strerror(errno));
        ok = false;
      }
      break;
    }
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    ok = run_path(path + "/" + name, count) && ok;
  }
  closedir(dir);
  return ok;
}

}  // namespace

int main(int argc, char **argv) {
  unsigned count = 0;
  bool ok = true;
  if (argc < 2 || std::string(argv[1]) == "-") {
    std::vector<uint8_t> bytes;
    ok = read_stream(stdin, &bytes);
    if (ok) {
      run_one(bytes);
      ++count;
    }
  } else {
    for (int i = 1; i < argc; ++i) ok = run_path(argv[i], &count) && ok;
    if (count == 0) {
      std::fprintf(stderr, "replay: no input found\n");
      ok = false;
    }
  }
  std::fprintf(stderr, "replay: %u inputs run\n", count);
  return ok ? 0 : 1;
}
