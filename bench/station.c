/* The encoder's benchmark station; see station.h. */
#include "station.h"

#include <string.h>

#include "zel_rds.h"

void bench_station_configure(uint32_t features) {
  zel_rdse_enable cfg;
  memset(&cfg, 0, sizeof cfg);
  cfg.pi = 0xD311;
  cfg.pty = 10;
  cfg.ps.scroll_on = 1;
  cfg.ps.scroll_delay = 2;
  cfg.ps.scroll_step = 1;
  cfg.ps.text_len = 16;
  memcpy(cfg.ps.text, "ZELRDS FM 101.2 ", 16);
  ZEL_RdsEncEnable(&cfg);

  zel_rdse_af af;
  memset(&af, 0, sizeof af);
  af.count = ZEL_RDSE_AF_MAX;
  for (uint16_t i = 0; i < af.count; ++i) af.freq[i] = (uint16_t)(8760 + 80 * i);
  ZEL_RdsEncSetValue(ZEL_RDSE_FEAT_AF, &af);

  static const char *const items[ZEL_RDSE_RT_ITEMS] = {"The Interrupters", "She's Kerosene",
                                                       "ZELRDS FM", "Live"};
  static const uint8_t types[ZEL_RDSE_RT_ITEMS] = {4, 1, 31, 255}; /* artist, title, station */
  zel_rdse_rt rt;
  memset(&rt, 0, sizeof rt);
  rt.count = ZEL_RDSE_RT_ITEMS;
  for (unsigned i = 0; i < ZEL_RDSE_RT_ITEMS; ++i) {
    rt.item[i].text = (const uint8_t *)items[i];
    rt.item[i].len = (uint16_t)strlen(items[i]);
    rt.item[i].rtp_type = types[i];
  }
  ZEL_RdsEncSetValue(ZEL_RDSE_FEAT_RT, &rt);
  ZEL_RdsEncSetValue(ZEL_RDSE_FEAT_PTYN, "POP MUSC");
  const zel_rdse_ct ct = {60000, 15, 30, 2, 0};
  ZEL_RdsEncSetValue(ZEL_RDSE_FEAT_CT, &ct);
  const uint8_t tp = 1, ta_ms = 1, table = 1;
  ZEL_RdsEncSetValue(ZEL_RDSE_VAL_TP, &tp);
  ZEL_RdsEncSetValue(ZEL_RDSE_VAL_TA_MS, &ta_ms);
  ZEL_RdsEncSetValue(ZEL_RDSE_FEAT_CODE_TABLE, &table);
  ZEL_RdsEncSetFeatMask(features);
}
