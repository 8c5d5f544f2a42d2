// Programme type names, eight characters each: RDS (IEC 62106) and RBDS
// (NRSC-4) sets, entry pty × 2 + set.
#include <iterator>

#include "decoder.h"

// clang-format off
const char *const zel_rds_pty_name_tbl[64] = {
  /*  0 */ "None    ", "None    ",
  /*  1 */ "News    ", "News    ",
  /*  2 */ "Affairs ", "Inform  ",
  /*  3 */ "Info    ", "Sports  ",
  /*  4 */ "Sport   ", "Talk    ",
  /*  5 */ "Educate ", "Rock    ",
  /*  6 */ "Drama   ", "Cls_rock",
  /*  7 */ "Culture ", "Adlt_Hit",
  /*  8 */ "Science ", "Soft_Rck",
  /*  9 */ "Varied  ", "Top_40  ",
  /* 10 */ "Pop_M   ", "Country ",
  /* 11 */ "Rock_M  ", "Oldies  ",
  /* 12 */ "Easy_M  ", "Soft    ",
  /* 13 */ "Light_M ", "Nostalga",
  /* 14 */ "Classics", "Jazz    ",
  /* 15 */ "Other_M ", "classicl",
  /* 16 */ "Weather ", "R_&_B   ",
  /* 17 */ "Finance ", "Soft_R&B",
  /* 18 */ "Children", "Language",
  /* 19 */ "Social  ", "Rel_musc",
  /* 20 */ "Religion", "REL_TALK",
  /* 21 */ "Phone_In", "Persnlty",
  /* 22 */ "Travel  ", "Public  ",
  /* 23 */ "Leisure ", "College ",
  /* 24 */ "Jazz    ", "        ",
  /* 25 */ "Country ", "        ",
  /* 26 */ "National", "        ",
  /* 27 */ "Oldies  ", "        ",
  /* 28 */ "Folk_M  ", "        ",
  /* 29 */ "Document", "Weather ",
  /* 30 */ "TEST    ", "Test    ",
  /* 31 */ "Alarm_! ", "ALERT_! ",
};
// clang-format on
static_assert(std::size(zel_rds_pty_name_tbl) == 64, "32 types × 2 sets");
