// `zelrds encode --output bits`, also with --live: each group as its 104
// transmitted bits (checkwords added, offset C' in version B groups), ASCII
// '0'/'1', one group a line: the form redsea --input bits and other RDS tools
// read, and one that `zelrds decode --input bits` takes back.
#include "encode/output.h"

#include "zel_rds_bits.h"

namespace zel::tool {

void append_bit_line(const uint8_t *group, std::string *out) {
  uint8_t packed[ZEL_RDS_GROUP_PACKED_BYTES];
  ZEL_RdsGroupToBits(group, packed);
  char line[ZEL_RDS_GROUP_BITS + 1];
  for (unsigned b = 0; b < ZEL_RDS_GROUP_BITS; ++b) {
    line[b] = static_cast<char>('0' + ((packed[b / 8] >> (7 - b % 8)) & 1u));
  }
  line[ZEL_RDS_GROUP_BITS] = '\n';
  out->append(line, sizeof line);
}

}  // namespace zel::tool
