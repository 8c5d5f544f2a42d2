#include "common/rds_info.h"

#include <cctype>
#include <cstdio>
#include <iterator>

#include "zel_rds_fields.h"

namespace zel::tool {
namespace {

// clang-format off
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

// Programme types, long names: IEC 62106, Annex F (RDS), and NRSC-4-B
// (RBDS).
constexpr const char *kPtyLong[2][32] = {
  {"No programme type", "News", "Current affairs", "Information", "Sport", "Education", "Drama",
   "Culture", "Science", "Varied", "Pop music", "Rock music", "Easy listening", "Light classical",
   "Serious classical", "Other music", "Weather", "Finance", "Children's programmes",
   "Social affairs", "Religion", "Phone-in", "Travel", "Leisure", "Jazz music", "Country music",
   "National music", "Oldies music", "Folk music", "Documentary", "Alarm test", "Alarm"},
  {"No program type", "News", "Information", "Sports", "Talk", "Rock", "Classic rock",
   "Adult hits", "Soft rock", "Top 40", "Country", "Oldies", "Soft", "Nostalgia", "Jazz",
   "Classical", "Rhythm and blues", "Soft rhythm and blues", "Language", "Religious music",
   "Religious talk", "Personality", "Public", "College", "Spanish talk", "Spanish music",
   "Hip hop", "Unassigned", "Unassigned", "Weather", "Emergency test", "Emergency"},
};

// Language codes: IEC 62106, Annex J. 0x00..0x2B European languages,
// 0x45..0x7F others, counted down from 0x7F.
constexpr const char *kLanguagesLow[0x2C] = {
  "Unknown", "Albanian", "Breton", "Catalan", "Croatian", "Welsh", "Czech", "Danish", "German",
  "English", "Spanish", "Esperanto", "Estonian", "Basque", "Faroese", "French", "Frisian", "Irish",
  "Gaelic", "Galician", "Icelandic", "Italian", "Lappish", "Latin", "Latvian", "Luxembourgian",
  "Lithuanian", "Hungarian", "Maltese", "Dutch", "Norwegian", "Occitan", "Polish", "Portuguese",
  "Romanian", "Romansh", "Serbian", "Slovak", "Slovene", "Finnish", "Swedish", "Turkish",
  "Flemish", "Walloon",
};
constexpr const char *kLanguagesHigh[0x80 - 0x45] = {
  "Zulu", "Vietnamese", "Uzbek", "Urdu", "Ukrainian", "Thai", "Telugu", "Tatar", "Tamil",
  "Tadzhik", "Swahili", "Sranan Tongo", "Somali", "Sinhalese", "Shona", "Serbo-Croat",
  "Ruthenian", "Russian", "Quechua", "Pushtu", "Punjabi", "Persian", "Papamiento", "Oriya",
  "Nepali", "Ndebele", "Marathi", "Moldavian", "Malaysian", "Malagasay", "Macedonian", "Laotian",
  "Korean", "Khmer", "Kazakh", "Kannada", "Japanese", "Indonesian", "Hindi", "Hebrew", "Hausa",
  "Gurani", "Gujurati", "Greek", "Georgian", "Fulani", "Dari", "Churash", "Chinese", "Burmese",
  "Bulgarian", "Bengali", "Belorussian", "Bambora", "Azerbaijani", "Assamese", "Armenian",
  "Arabic", "Amharic",
};

// Countries by extended country code and PI country nibble: IEC 62106,
// Annex D (the European area E0..E4, and the codes of the United States,
// Canada and Australia). Null: not allocated here.
struct EccRow {
  uint8_t ecc;
  const char *country[16];
};
const EccRow kCountries[] = {
  {0xE0, {nullptr, "Germany", "Algeria", "Andorra", "Israel", "Italy", "Belgium", "Russia",
          "Palestine", "Albania", "Austria", "Hungary", "Malta", "Germany", nullptr, "Egypt"}},
  {0xE1, {nullptr, "Greece", "Cyprus", "San Marino", "Switzerland", "Jordan", "Finland",
          "Luxembourg", "Bulgaria", "Denmark", "Gibraltar", "Iraq", "United Kingdom", "Libya",
          "Romania", "France"}},
  {0xE2, {nullptr, "Morocco", "Czechia", "Poland", "Vatican", "Slovakia", "Syria", "Tunisia",
          nullptr, "Liechtenstein", "Iceland", "Monaco", "Lithuania", "Serbia", "Spain", "Norway"}},
  {0xE3, {nullptr, "Montenegro", "Ireland", "Turkey", "North Macedonia", nullptr, nullptr,
          nullptr, "Netherlands", "Latvia", "Lebanon", "Azerbaijan", "Croatia", "Kazakhstan",
          "Sweden", "Belarus"}},
  {0xE4, {nullptr, "Moldova", "Estonia", "Kyrgyzstan", nullptr, nullptr, "Ukraine", nullptr,
          "Portugal", "Slovenia", "Armenia", "Uzbekistan", "Georgia", nullptr, "Turkmenistan",
          "Bosnia and Herzegovina"}},
  {0xA0, {nullptr, "United States", "United States", "United States", "United States",
          "United States", "United States", "United States", "United States", "United States",
          "United States", "United States", nullptr, "United States", "United States", nullptr}},
  {0xA1, {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
          nullptr, "Canada", "Canada", "Canada", "Canada", nullptr}},
  {0xF0, {nullptr, "Australia", "Australia", "Australia", "Australia", "Australia", "Australia",
          "Australia", "Australia", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
};
// clang-format on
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

std::string group_name(uint8_t grp_type) {
  char buf[8];
  const zel_rds_group_type t = zel_rds_group_type_of_code(grp_type);
  std::snprintf(buf, sizeof buf, "%u%c", unsigned{t.number}, t.version_b != 0 ? 'B' : 'A');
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
  long minutes =
      (static_cast<long>(ct.mjd) - kMjdUnixEpoch) * 1440L + ct.hour * 60L + ct.minute + offset_min;
  long days = minutes >= 0 ? minutes / 1440 : -((-minutes + 1439) / 1440);
  const long in_day = minutes - days * 1440;
  long y;
  unsigned m, d;
  civil_from_days(days, y, m, d);
  const long abs_off = offset_min < 0 ? -offset_min : offset_min;
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04ld-%02u-%02uT%02ld:%02ld:00%c%02ld:%02ld", y, m, d,
                in_day / 60, in_day % 60, offset_min < 0 ? '-' : '+', abs_off / 60, abs_off % 60);
  return buf;
}

long af_khz(uint16_t freq, uint8_t band) {
  return band == ZEL_RDS_BAND_FM ? freq * 10L : static_cast<long>(freq);
}

// NRSC-4-B, Annex D: PI 0x1000..0x54A7 are K + three letters, 0x54A8..0x994F
// W + three letters, counted in base 26 from KAAA and WAAA.
constexpr uint16_t kFirstK = 0x1000, kFirstW = 0x54A8, kLastW = 0x994F;

int rbds_pi(const std::string &call_sign) {
  if (call_sign.size() != 4) return -1;
  const char first = static_cast<char>(std::toupper(static_cast<unsigned char>(call_sign[0])));
  if (first != 'K' && first != 'W') return -1;
  int n = 0;
  for (std::size_t i = 1; i < 4; ++i) {
    const int c = std::toupper(static_cast<unsigned char>(call_sign[i]));
    if (c < 'A' || c > 'Z') return -1;
    n = n * 26 + (c - 'A');
  }
  return (first == 'W' ? kFirstW : kFirstK) + n;
}

std::string rbds_call_sign(uint16_t pi) {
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

const char *pty_long_name(uint8_t pty, bool rbds) {
  return pty < ZEL_RDS_PTY_COUNT ? kPtyLong[rbds ? 1 : 0][pty] : "";
}

int pty_of_name(const char *name) {
  for (int i = 0; i < 64; ++i) {
    if (zel_rds_pty_name_tbl[i] == name) return i / 2;
  }
  return -1;
}

namespace {

std::string name_key(const std::string &s) {
  std::string k;
  for (const char c : s) {
    if (std::isalnum(static_cast<unsigned char>(c)))
      k.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  }
  return k;
}

// One set's match: whole names first, then a prefix of one type's names only.
int pty_in_set(const std::string &key, unsigned set) {
  int prefixed = -1;
  bool ambiguous = false;
  for (unsigned pty = 0; pty < ZEL_RDS_PTY_COUNT; ++pty) {
    for (const std::string &name :
         {name_key(zel_rds_pty_name_tbl[2 * pty + set]), name_key(kPtyLong[set][pty])}) {
      if (name == key) return static_cast<int>(pty);
      if (name.compare(0, key.size(), key) == 0) {
        ambiguous = ambiguous || (prefixed >= 0 && prefixed != static_cast<int>(pty));
        prefixed = static_cast<int>(pty);
      }
    }
  }
  return ambiguous ? -1 : prefixed;
}

}  // namespace

int pty_by_name(const std::string &name) {
  const std::string key = name_key(name);
  if (key.empty()) return -1;
  for (unsigned set = 0; set < 2; ++set) {
    const int pty = pty_in_set(key, set);
    if (pty >= 0) return pty;
  }
  return -1;
}

const char *language_name(uint8_t code) {
  if (code < std::size(kLanguagesLow)) return kLanguagesLow[code];
  if (code >= 0x45 && code <= 0x7F) return kLanguagesHigh[code - 0x45];
  return nullptr;
}

const char *country_name(uint8_t ecc, uint16_t pi) {
  for (const EccRow &row : kCountries) {
    if (row.ecc == ecc) return row.country[pi >> 12];
  }
  return nullptr;
}

}  // namespace zel::tool
