#include "rds_info.h"

#include <cstdio>
#include <iterator>

namespace zelcli {
namespace {

// clang-format off
// Indexed by event number; event 0 (the registration result) is never printed.
constexpr const char *kEventNames[ZEL_RDS_EVT_COUNT] = {
  "register", "pi", "pty", "tp_ta", "di", "ms", "af_list", "ps", "ptyn", "radiotext",
  "pin", "clock_time", "oda", "tdc", "ews", "slc", "code_table", "eon", "oda_tmc", "rtplus",
};

// RadioText Plus content types 0..63 (RDS Forum, RT+ standard, Annex A).
constexpr const char *kRtPlusTypes[64] = {
  "dummy_class", "item.title", "item.album", "item.tracknumber", "item.artist",
  "item.composition", "item.movement", "item.conductor", "item.composer", "item.band",
  "item.comment", "item.genre", "info.news", "info.news.local", "info.stockmarket",
  "info.sport", "info.lottery", "info.horoscope", "info.daily_diversion", "info.health",
  "info.event", "info.scene", "info.cinema", "info.stupidity.machine", "info.date_time",
  "info.weather", "info.traffic", "info.alarm", "info.advertisement", "info.url",
  "info.other", "stationname.short", "stationname.long", "programme.now",
  "programme.next", "programme.part", "programme.host", "programme.editorial_staff",
  "programme.frequency", "programme.homepage", "programme.subchannel", "phone.hotline",
  "phone.studio", "phone.other", "sms.studio", "sms.other", "email.hotline",
  "email.studio", "email.other", "mms.other", "chat", "chat.centre", "vote.question",
  "vote.centre", "rfu.54", "rfu.55", "private.56", "private.57", "private.58", "place",
  "appointment", "identifier", "purchase", "get_data",
};

// IEC 62106, Annex D: area coverage code, the second nibble of the PI.
constexpr const char *kAreas[16] = {
  "local", "international", "national", "supra-regional", "regional 1", "regional 2",
  "regional 3", "regional 4", "regional 5", "regional 6", "regional 7", "regional 8",
  "regional 9", "regional 10", "regional 11", "regional 12",
};
// clang-format on
static_assert(std::size(kEventNames) == ZEL_RDS_EVT_COUNT, "one name per event");
static_assert(std::size(kRtPlusTypes) == 64, "six-bit content types");

// Days from 1970-01-01 to a civil date, and back (H. Hinnant's algorithms).
long days_from_civil(long y, unsigned m, unsigned d) {
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long>(doe) - 719468;
}

void civil_from_days(long z, long &y, unsigned &m, unsigned &d) {
  z += 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<long>(yoe) + era * 400 + (m <= 2);
}

// The modified Julian day of 1970-01-01.
constexpr long kMjdUnixEpoch = 40587;

}  // namespace

const char *event_name(uint8_t event) {
  return event < ZEL_RDS_EVT_COUNT ? kEventNames[event] : nullptr;
}

int event_by_name(const std::string &name) {
  for (uint8_t e = 1; e < ZEL_RDS_EVT_COUNT; ++e) {
    if (name == kEventNames[e]) return e;
  }
  return -1;
}

uint32_t event_mask_bit(uint8_t event) {
  // Events 1..15 use bit event-1; 16 has none; 17..19 use bit event-2.
  if (event == 0 || event == ZEL_RDS_EVT_CODE_TABLE || event >= ZEL_RDS_EVT_COUNT) return 0;
  return event < ZEL_RDS_EVT_CODE_TABLE ? 1u << (event - 1) : 1u << (event - 2);
}

std::string group_name(uint8_t grp_type) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%u%c", grp_type >> 4, (grp_type & 0xF) == 0xB ? 'B' : 'A');
  return buf;
}

const char *rtplus_type_name(uint8_t content_type) {
  return content_type < 64 ? kRtPlusTypes[content_type] : nullptr;
}

int rtplus_type_by_name(const std::string &name) {
  for (int t = 0; t < 64; ++t) {
    if (name == kRtPlusTypes[t]) return t;
  }
  return -1;
}

long mjd_from_civil(int year, unsigned month, unsigned day) {
  return days_from_civil(year, month, day) + kMjdUnixEpoch;
}

std::string iso_clock_time(const zel_rds_ct &ct) {
  constexpr unsigned kMaxOffsetHalfHours = 31;  // five bits: up to 15:30
  if (ct.hour > 23 || ct.minute > 59 || ct.offset > kMaxOffsetHalfHours) return {};
  const long offset_min = (ct.offset_sign ? -1L : 1L) * ct.offset * 30L;
  long minutes = (static_cast<long>(ct.mjd) - kMjdUnixEpoch) * 1440L + ct.hour * 60L + ct.minute + offset_min;
  long days = minutes >= 0 ? minutes / 1440 : -((-minutes + 1439) / 1440);
  const long in_day = minutes - days * 1440;
  long y;
  unsigned m, d;
  civil_from_days(days, y, m, d);
  const long abs_off = offset_min < 0 ? -offset_min : offset_min;
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04ld-%02u-%02uT%02ld:%02ld:00%c%02ld:%02ld", y, m, d, in_day / 60,
                in_day % 60, offset_min < 0 ? '-' : '+', abs_off / 60, abs_off % 60);
  return buf;
}

long af_khz(uint16_t freq, uint8_t band) {
  constexpr uint8_t kBandFm = 1;
  return band == kBandFm ? freq * 10L : static_cast<long>(freq);
}

std::string rbds_call_sign(uint16_t pi) {
  // NRSC-4-B, Annex D: PI 0x1000..0x54A7 are K + three letters, 0x54A8..0x994F
  // W + three letters, counted in base 26 from KAAA and WAAA.
  constexpr uint16_t kFirstK = 0x1000, kFirstW = 0x54A8, kLastW = 0x994F;
  if (pi < kFirstK || pi > kLastW) return {};
  const bool w = pi >= kFirstW;
  unsigned n = pi - (w ? kFirstW : kFirstK);
  std::string s(1, w ? 'W' : 'K');
  s.push_back(static_cast<char>('A' + n / 676));
  s.push_back(static_cast<char>('A' + n % 676 / 26));
  s.push_back(static_cast<char>('A' + n % 26));
  return s;
}

const char *pi_area(uint16_t pi) { return kAreas[(pi >> 8) & 0xF]; }

}  // namespace zelcli
