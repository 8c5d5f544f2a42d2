#include "common/detect.h"

#include <vector>

#include "common/v4l2_input.h"
#include "zel_rds.h"
#include "zel_rds_fields.h"

namespace zel::tool {
namespace {

bool says_version_b(const uint8_t *record) {
  return zel_rds_b_version_b(static_cast<uint16_t>(record[1] << 8 | record[2])) != 0;
}

}  // namespace

Framing check_framing(const uint8_t *r, std::size_t n) {
  Framing f;
  // pos: the next block of the group being framed (1..3), 0 for none.
  int pos = 0;
  bool version_b = false, b_level0 = false;
  for (std::size_t i = 0; i + ZEL_RDS_RECORD_BYTES <= n; i += ZEL_RDS_RECORD_BYTES) {
    ++f.records;
    const uint8_t id = r[i] & ZEL_RDS_BLK_ID_MASK;
    if (id > ZEL_RDS_BLK_CP) {
      ++f.impossible;
      pos = 0;
      continue;
    }
    const bool third = id == ZEL_RDS_BLK_C || id == ZEL_RDS_BLK_CP;
    if (id == ZEL_RDS_BLK_A) {
      pos = 1;
    } else if (pos == 1 && id == ZEL_RDS_BLK_B) {
      version_b = says_version_b(r + i);
      b_level0 = (r[i] & ZEL_RDS_ERR_MASK) == 0;
      pos = 2;
    } else if (pos == 2 && third) {
      // A third block labelled against block B's version: not this format
      // (a receiver tells C' by its offset word, so both agree when both
      // blocks are error-free).
      const bool level0 = b_level0 && (r[i] & ZEL_RDS_ERR_MASK) == 0;
      if (level0 && (id == ZEL_RDS_BLK_CP) != version_b) ++f.impossible;
      pos = 3;
    } else if (pos == 3 && id == ZEL_RDS_BLK_D) {
      ++f.groups;
      pos = 0;
    } else {
      pos = 0;
    }
  }
  return f;
}

bool frames_consistently(const Framing &f) {
  if (f.impossible > 0 || f.groups == 0) return false;
  const std::size_t possible = f.records / 4;
  const std::size_t need = possible < kGroupsNeeded ? possible : kGroupsNeeded;
  return f.groups >= need && 2 * 4 * f.groups >= f.records;
}

RecordGuess guess_record_form(const uint8_t *p, std::size_t n) {
  const bool blocks = frames_consistently(check_framing(p, n));
  std::vector<uint8_t> as_v4l2(n);
  const bool v4l2 =
      frames_consistently(check_framing(as_v4l2.data(), v4l2_to_records(p, n, as_v4l2.data())));
  if (blocks == v4l2) return RecordGuess::kNone;
  return blocks ? RecordGuess::kBlocks : RecordGuess::kV4l2;
}

}  // namespace zel::tool
