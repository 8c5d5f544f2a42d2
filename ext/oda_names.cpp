// Names of open data applications by AID (RDS Forum, list of registered
// ODAs), for display.
#include <cstdint>

#include "ext.h"

namespace {

struct OdaName {
  uint16_t aid;
  const char *name;
};

// clang-format off
// In ascending order of AID.
constexpr OdaName kNames[] = {
  {0x0093, "Cross referencing DAB within RDS"},
  {0x0BCB, "Leisure & Practical Info for Drivers"},
  {0x0CC1, "Wireless Playground broadcast control signal"},
  {0x0D45, "RDS-TMC: ALERT-C / EUROTRANS"},
  {0x125F, "I-FM-RDS for fixed and mobile devices"},
  {0x1C68, "ITIS In-vehicle data base"},
  {0x1DC5, "Encrypted TTI using ALERT-Plus"},
  {0x4400, "RDS-Light"},
  {0x4AA1, "RASANT"},
  {0x4B02, "RDS-TMC: ALERT-C"},
  {0x4BD7, "RadioText+ (RT+)"},
  {0x4BD8, "RadioText+ for eRT (eRT+)"},
  {0x4D87, "Radio Commerce System (RCS)"},
  {0x50DD, "Disaster warning"},
  {0x5757, "Personal weather station"},
  {0x6552, "Enhanced RadioText (eRT)"},
  {0x6A7A, "Warning receiver"},
  {0x7373, "Enhanced early warning system"},
  {0xA112, "NL Alert system"},
  {0xA911, "Data FM Selective Multipoint Messaging"},
  {0xABCF, "RF Power Monitoring"},
  {0xC350, "NRSC Song Title and Artist"},
  {0xC3A1, "Personal Radio Service"},
  {0xC3B0, "iTunes Tagging"},
  {0xC3C3, "NAVTEQ Traffic Plus"},
  {0xC4D4, "eEAS"},
  {0xC549, "Smart Grid Broadcast Channel"},
  {0xC563, "ID Logic"},
  {0xC737, "Utility Message Channel (UMC)"},
  {0xCD46, "RDS-TMC: ALERT-C"},
  {0xCD47, "RDS-TMC: ALERT-C"},
  {0xCE6B, "Encrypted TTI using ALERT-Plus"},
  {0xE123, "APS Gateway"},
  {0xE1C1, "Action code"},
  {0xE411, "Beacon downlink"},
  {0xE911, "EAS open protocol"},
  {0xFF7F, "RFT: Station logo"},
  {0xFF80, "RFT+ (work title)"},
};
// clang-format on

}  // namespace

extern "C" {

const char *ZEL_RdsxOdaName(uint16_t aid) {
  unsigned lo = 0, hi = sizeof kNames / sizeof kNames[0];
  while (lo < hi) {
    const unsigned mid = (lo + hi) / 2;
    if (kNames[mid].aid == aid) return kNames[mid].name;
    if (kNames[mid].aid < aid) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return nullptr;
}

}  // extern "C"
