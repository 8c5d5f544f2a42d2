#include "common/events.h"

#include <iterator>

namespace zel::tool {
namespace {

struct EventInfo {
  uint8_t number;
  const char *name;
  uint32_t mask;
  std::size_t payload_bytes;
};

#define ZELCLI_EVENT_INFO(num, NAME, name, mask, rec) {num, #name, mask, sizeof(rec)},
#define ZELCLI_EXT_EVENT_INFO(num, NAME, name, rec) {ext_event(num), #name, 0, sizeof(rec)},
constexpr EventInfo kEvents[] = {ZEL_RDS_EVENT_TABLE(ZELCLI_EVENT_INFO)
                                     ZEL_RDSX_EVENT_TABLE(ZELCLI_EXT_EVENT_INFO)};
#undef ZELCLI_EVENT_INFO
#undef ZELCLI_EXT_EVENT_INFO
static_assert(std::size(kEvents) == kEventCount, "one entry per event");

constexpr bool numbered_in_order() {
  for (std::size_t i = 0; i < std::size(kEvents); ++i) {
    if (kEvents[i].number != i) return false;
  }
  return true;
}
static_assert(numbered_in_order(), "the table is indexed by event number");

}  // namespace

const char *event_name(uint8_t event) {
  return event < kEventCount ? kEvents[event].name : nullptr;
}

int event_by_name(const std::string &name) {
  for (uint8_t e = 1; e < kEventCount; ++e) {
    if (name == kEvents[e].name) return e;
  }
  return -1;
}

uint32_t event_mask_bit(uint8_t event) { return event < kEventCount ? kEvents[event].mask : 0; }

std::size_t event_payload_bytes(uint8_t event) {
  return event < kEventCount ? kEvents[event].payload_bytes : 0;
}

}  // namespace zel::tool
