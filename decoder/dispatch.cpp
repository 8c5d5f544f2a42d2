// Group dispatch: the PI, PTY and TP/TA readers run for every group, then the
// readers of the group's type, by a table of all 32 group types.
#include <iterator>

#include "decoder.h"
#include "zel_rds_fields.h"

namespace {

using GroupReader = void (*)(zel_rds_ctrl *cb, const uint8_t *group, uint8_t code);

constexpr unsigned kGroupTypes = ZEL_RDS_GROUP_TYPES;

// Group types whose data an open data application may claim go to it first.
bool read_claimed(zel_rds_ctrl *cb, const uint8_t *group, uint8_t code) {
  const uint16_t aid = zel_rds_oda_lookup(cb, code);
  if (aid == 0) return false;
  zel_rds_read_oda(cb, group, code, aid);
  return true;
}

void read_0a(zel_rds_ctrl *cb, const uint8_t *group, uint8_t code) {
  zel_rds_read_di_ms(cb, group);
  zel_rds_read_af(cb, group);
  zel_rds_read_ps(cb, group, code);
}
void read_0b(zel_rds_ctrl *cb, const uint8_t *group, uint8_t code) {
  zel_rds_read_di_ms(cb, group);
  zel_rds_read_ps(cb, group, code);
}
void read_1a(zel_rds_ctrl *cb, const uint8_t *group, uint8_t /*code*/) {
  zel_rds_read_slc(cb, group);
  zel_rds_read_pin(cb, group);
}
void read_1b(zel_rds_ctrl *cb, const uint8_t *group, uint8_t /*code*/) {
  zel_rds_read_pin(cb, group);
}
void read_2(zel_rds_ctrl *cb, const uint8_t *group, uint8_t code) {
  zel_rds_read_rt(cb, group, code);
}
void read_3a(zel_rds_ctrl *cb, const uint8_t *group, uint8_t /*code*/) {
  zel_rds_read_oda_aid(cb, group);
}
void read_4a(zel_rds_ctrl *cb, const uint8_t *group, uint8_t /*code*/) {
  zel_rds_read_ct(cb, group);
}
void read_5(zel_rds_ctrl *cb, const uint8_t *group, uint8_t code) {
  if (!read_claimed(cb, group, code)) zel_rds_read_tdc(cb, group, code & 0x0F);
}
void read_9a(zel_rds_ctrl *cb, const uint8_t *group, uint8_t code) {
  if (!read_claimed(cb, group, code)) zel_rds_read_ews(cb, group);
}
void read_10a(zel_rds_ctrl *cb, const uint8_t *group, uint8_t /*code*/) {
  zel_rds_read_ptyn(cb, group);
}
void read_14a(zel_rds_ctrl *cb, const uint8_t *group, uint8_t /*code*/) {
  zel_rds_read_eon(cb, group);
}
void read_14b(zel_rds_ctrl *cb, const uint8_t *group, uint8_t /*code*/) {
  zel_rds_read_eon_ta(cb, group);
}
void read_15b(zel_rds_ctrl *cb, const uint8_t *group, uint8_t /*code*/) {
  zel_rds_read_di_ms(cb, group);
}
void read_oda(zel_rds_ctrl *cb, const uint8_t *group, uint8_t code) {
  read_claimed(cb, group, code);
}

// Indexed by group number × 2 + version (0 = A, 1 = B).
// clang-format off
constexpr GroupReader kReaders[] = {
  read_0a,  read_0b,   // 0
  read_1a,  read_1b,   // 1
  read_2,   read_2,    // 2
  read_3a,  read_oda,  // 3
  read_4a,  read_oda,  // 4
  read_5,   read_5,    // 5
  read_oda, read_oda,  // 6
  read_oda, read_oda,  // 7
  read_oda, read_oda,  // 8
  read_9a,  read_oda,  // 9
  read_10a, read_oda,  // 10
  read_oda, read_oda,  // 11
  read_oda, read_oda,  // 12
  read_oda, read_oda,  // 13
  read_14a, read_14b,  // 14
  read_oda, read_15b,  // 15
};
// clang-format on
static_assert(std::size(kReaders) == kGroupTypes, "one reader entry per group type");

}  // namespace

extern "C" {

uint16_t zel_rds_oda_lookup(const zel_rds_ctrl *cb, uint8_t grp_type) {
  for (const zel_rds_oda_entry &entry : cb->oda_reg) {
    if (entry.grp == grp_type) return entry.aid;
  }
  return 0;
}

void zel_rds_dispatch_grp(zel_rds_ctrl *cb, const uint8_t *group) {
  const uint8_t code = zel_fm_get_group_type(cb, group);
  zel_rds_read_pi_code(cb, group, code & 0x0F);
  zel_rds_read_pty(cb, group);
  zel_rds_read_tp_ta(cb, group, code);
  if (code == 0) return;  // block B unusable
  const unsigned index = zel_rds_group_type_index(zel_rds_group_type_of_code(code));
  kReaders[index](cb, group, code);
}

}  // extern "C"
