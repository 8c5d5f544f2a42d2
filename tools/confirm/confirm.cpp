#include "confirm/confirm.h"

#include <iterator>

#include "common/events.h"
#include "common/rds_info.h"
#include "confirm/checkers.h"

namespace zel::tool {
namespace {

using confirm::Emit;
using confirm::Group;
using confirm::State;

using EventFn = void (*)(State &, Emit &, const void *);
using GroupFn = void (*)(State &, Emit &, const Group &);

// How the layer treats each event: passed on as it comes (the library
// reports it only when it changes), passed on when it differs from the last
// one passed (it comes again and again with the same value), or judged by
// its feature's checker.
enum class How : uint8_t { kDrop, kPass, kPassChanged, kCheck };
struct OnEvent {
  How how;
  EventFn check;
};

// clang-format off
// By event number, in the order of ZEL_RDS_EVENT_TABLE.
constexpr OnEvent kOnEvent[] = {
  {How::kDrop, nullptr},                   // register
  {How::kCheck, confirm::pi_event},        // pi
  {How::kPass, nullptr},                   // pty
  {How::kPass, nullptr},                   // tp_ta
  {How::kPass, nullptr},                   // di
  {How::kPass, nullptr},                   // ms
  {How::kCheck, confirm::af_event},        // af_list
  {How::kCheck, confirm::ps_event},        // ps
  {How::kCheck, confirm::ptyn_event},      // ptyn
  {How::kCheck, confirm::rt_event},        // radiotext
  {How::kCheck, confirm::pin_event},       // pin
  {How::kCheck, confirm::ct_event},        // clock_time
  {How::kCheck, confirm::oda_event},       // oda
  {How::kPass, nullptr},                   // tdc
  {How::kPass, nullptr},                   // ews
  {How::kCheck, confirm::slc_event},       // slc
  {How::kPassChanged, nullptr},            // code_table
  {How::kCheck, confirm::eon_event},       // eon
  {How::kCheck, confirm::oda_tmc_event},   // oda_tmc
  {How::kCheck, confirm::rtplus_event},    // rtplus
};
// clang-format on
static_assert(std::size(kOnEvent) == ZEL_RDS_EVT_COUNT, "one entry per event");

void group_3a(State &s, Emit &e, const Group &g) {
  confirm::oda_aid_group(s, e, g);
  confirm::rtplus_aid_group(s, e, g);
}

void group_0(State &s, Emit &e, const Group &g) {
  if (confirm::group_type(g.blk[1]) == kGroup0A) confirm::af_group(s, e, g);
  confirm::ps_group(s, e, g);
}

// clang-format off
// Evidence readers by group type, index group number * 2 + version (B = 1).
constexpr GroupFn kOnGroup[32] = {
  group_0, group_0,                          // 0A, 0B
  confirm::pin_group, confirm::pin_group,    // 1A, 1B
  confirm::rt_group, confirm::rt_group,      // 2A, 2B
  group_3a, nullptr,                         // 3A, 3B
  nullptr, nullptr, nullptr, nullptr,        // 4A .. 5B
  nullptr, nullptr, nullptr, nullptr,        // 6A .. 7B
  nullptr, nullptr, nullptr, nullptr,        // 8A .. 9B
  confirm::ptyn_group, nullptr,              // 10A, 10B
  nullptr, nullptr, nullptr, nullptr,        // 11A .. 12B
  nullptr, nullptr,                          // 13A, 13B
  confirm::eon_group, confirm::eon_ta_group, // 14A, 14B
  nullptr, nullptr,                          // 15A, 15B
};
// clang-format on

}  // namespace

Confirmer::Confirmer(EventSink &down, EventContext &ctx, bool raw)
    : down_(down), ctx_(ctx), raw_(raw), s_(std::make_unique<State>()) {
  reset();
}

Confirmer::~Confirmer() = default;

void Confirmer::reset() {
  *s_ = {};
  groups_ = 0;
  ctx_.code_table = 0;
  std::memset(ctx_.rt_text, 0, sizeof ctx_.rt_text);
  ctx_.rt_ab = 0;
  ctx_.rt_complete = false;
  ctx_.has_station = false;
  ctx_.station_pi = 0;
  ctx_.tmc_ltn = 0;
}

void Confirmer::decoder_reset_for_station() { s_->pi.again = true; }

void Confirmer::on_group(const Group &g) {
  // The library takes nothing from a group whose block B has an error.
  if (raw_ || g.level[1] != 0) return;
  Emit e{down_, ctx_, groups_};
  const uint8_t type = confirm::group_type(g.blk[1]);
  const unsigned index = (type >> 4) * 2u + ((type & 0xF) == 0xB ? 1u : 0u);
  if (kOnGroup[index] != nullptr) kOnGroup[index](*s_, e, g);
  if (type == s_->rtplus.grp && type != kGroup3A) confirm::rtplus_group(*s_, e, g);
}

void Confirmer::on_event(uint8_t event, const void *payload) {
  if (event >= kEventCount) return;
  if (event >= ZEL_RDS_EVT_COUNT) {
    // The decoder extension's events.
    Emit e{down_, ctx_, groups_};
    if (raw_) {
      if (event == kEvtTmcSystem)
        ctx_.tmc_ltn = static_cast<const zel_rdsx_tmc_system *>(payload)->ltn;
      down_.on_event(event, payload);
    } else {
      confirm::ext_event(*s_, e, event, payload);
    }
    return;
  }
  // What the printers need in every mode.
  if (event == ZEL_RDS_EVT_CODE_TABLE) ctx_.code_table = *static_cast<const uint8_t *>(payload);
  if (event == ZEL_RDS_EVT_RT) {
    const auto &rt = *static_cast<const zel_rds_rt_evt *>(payload);
    std::memcpy(ctx_.rt_text, rt.p_text, ZEL_RDS_RT_LEN);
    ctx_.rt_text[ZEL_RDS_RT_LEN] = 0;
    ctx_.rt_ab = zel_rds_cb.rt_ab != 0 ? 1 : 0;
    ctx_.rt_complete = rt.complete != 0;
  }
  Emit e{down_, ctx_, groups_};
  if (event == ZEL_RDS_EVT_PI) {
    confirm::pi_event(*s_, e, payload);
    return;
  }
  if (raw_) {
    down_.on_event(event, payload);
    return;
  }
  const OnEvent &on = kOnEvent[event];
  switch (on.how) {
    case How::kDrop: break;
    case How::kPass: down_.on_event(event, payload); break;
    case How::kPassChanged:
      if (s_->last[event].changed(payload, event_payload_bytes(event)))
        down_.on_event(event, payload);
      break;
    case How::kCheck:
      on.check(*s_, e, payload);
      // A new RadioText may complete the tags waiting for it.
      if (event == ZEL_RDS_EVT_RT) confirm::rtplus_pass(*s_, e);
      break;
  }
}

void Confirmer::finish() {
  if (raw_) return;
  Emit e{down_, ctx_, groups_};
  confirm::rt_finish(*s_, e);
}

}  // namespace zel::tool
