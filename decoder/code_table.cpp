// Code-table designators (IEC 62106): a station names the character table
// in force (G0, G1 or G2) by sending one of three fixed pairs at the start of
// a text. The decoder reports the designation and translates nothing itself.
#include <iterator>

#include "decoder.h"

namespace {

// The designator pairs, first character in the high byte; index = table.
constexpr uint16_t kDesignators[] = {
    ZEL_RDS_DESIGNATOR_G0,
    ZEL_RDS_DESIGNATOR_G1,
    ZEL_RDS_DESIGNATOR_G2,
};
static_assert(std::size(kDesignators) == ZEL_RDS_NO_CODE_TABLE, "one designator per table");

}  // namespace

extern "C" {

void zel_rds_reset_code_table(zel_rds_ctrl *cb) { cb->code_table = 0; }

uint8_t zel_rds_chk_code_table(zel_rds_ctrl *cb, const uint8_t *pair) {
  const uint16_t value = static_cast<uint16_t>((pair[0] << 8) | pair[1]);
  for (uint8_t table = 0; table < ZEL_RDS_NO_CODE_TABLE; ++table) {
    if (kDesignators[table] != value) continue;
    // Every designator is reported, repeated or not: the table may be
    // named again at the start of each text.
    cb->code_table = table;
    zel_rds_raise(cb, ZEL_RDS_EVT_CODE_TABLE, &cb->code_table);
    return table;
  }
  return ZEL_RDS_NO_CODE_TABLE;
}

}  // extern "C"
