// Programme item number (block D of groups 1A and 1B, event 10; IEC 62106):
// the scheduled start of the current programme item.
#include "fields.h"
#include "decoder.h"

namespace {

// Day, hour and minute share one block: one error level is the most accepted.
constexpr uint8_t kPinMaxError = 1;
constexpr uint8_t kLastHour = 23;
constexpr uint8_t kLastMinute = 59;

//   Block D: DDDDD HHHHH MMMMMM         day of month, hour, minute
zel_rds_pin parse_pin(uint16_t d) {
  return zel_rds_pin{static_cast<uint8_t>(zel::dec::get_bits<5>(d, 11)),
                     static_cast<uint8_t>(zel::dec::get_bits<5>(d, 6)),
                     static_cast<uint8_t>(zel::dec::get_bits<6>(d, 0))};
}

bool same_pin(const zel_rds_pin &a, const zel_rds_pin &b) {
  return a.day == b.day && a.hour == b.hour && a.minute == b.minute;
}

}  // namespace

extern "C" {

void zel_rds_reset_pin(zel_rds_ctrl *cb) { cb->pin = zel_rds_pin{}; }

void zel_rds_read_pin(zel_rds_ctrl *cb, const uint8_t *group) {
  if (!zel::dec::block_ok(ZEL_RDS_BLK_D, zel::dec::status_of(group, zel::dec::kBlockD),
                          kPinMaxError)) {
    return;
  }
  const zel_rds_pin pin = parse_pin(zel::dec::block_of(group, zel::dec::kBlockD));
  if (same_pin(pin, cb->pin)) return;
  // The day is taken as sent: day 0 is what a station sends with no item.
  if (pin.hour > kLastHour || pin.minute > kLastMinute) return;
  cb->pin = pin;
  zel_rds_raise(cb, ZEL_RDS_EVT_PIN, &cb->pin);
}

}  // extern "C"
