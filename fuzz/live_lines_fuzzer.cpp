// The live encoder's line commands: any bytes, cut into lines at line feeds,
// handed to a running station one by one, with a group encoded after each.
// Every line is answered with nothing (blank, comment), OK or ERR; a refused
// command leaves the library's encoder exactly as it was.
//
// Input: the command lines.
#include <cstring>
#include <string>

#include "harness.h"
#include "encode/settings.h"
#include "live/live_station.h"

namespace {

zel::tool::Station station() {
  zel::tool::Station st;
  const char *const kSettings[][2] = {{"pi", "0xD311"},
                                      {"ps", "BAYERN 1"},
                                      {"rt", "Mein BAYERN 1=item.title"},
                                      {"af", "87.8,94.2"}};
  for (const auto &s : kSettings) ZF_CHECK(zel::tool::apply_setting(st, s[0], s[1]).empty());
  ZF_CHECK(zel::tool::finish_station(st).empty());
  return st;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
  zel::tool::LiveStation live;
  std::string error;
  ZF_CHECK(live.start(station(), &error));
  uint8_t group[ZEL_RDSE_GROUP_BYTES];
  std::size_t begin = 0;
  while (begin < size) {
    std::size_t end = begin;
    while (end < size && data[end] != '\n') ++end;
    // The line alone in a buffer of its size.
    const std::string line(reinterpret_cast<const char *>(data + begin), end - begin);
    zel_rdse_ctrl before;
    std::memcpy(&before, &zel_rdse_cb, sizeof before);
    const std::string answer = live.command(line.data(), line.size());
    ZF_CHECK(answer.empty() || answer == "OK" || answer.compare(0, 3, "OK ") == 0 ||
             answer.compare(0, 4, "ERR ") == 0);
    ZF_CHECK(answer.find('\n') == std::string::npos);
    if (answer.compare(0, 4, "ERR ") == 0)
      ZF_CHECK(std::memcmp(&before, &zel_rdse_cb, sizeof before) == 0);
    live.encode_group(group);
    begin = end + 1;
  }
  return 0;
}
