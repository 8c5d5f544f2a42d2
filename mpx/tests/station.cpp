#include "station.h"

#include <cstring>

namespace zel::test {

void start_encoder(const Station &st) {
  zel_rdse_enable cfg{};
  cfg.pi = st.pi;
  cfg.pty = st.pty;
  cfg.ps.text_len = 8;
  std::memset(cfg.ps.text, ' ', sizeof cfg.ps.text);
  std::memcpy(cfg.ps.text, st.ps.data(), st.ps.size() < 8 ? st.ps.size() : 8);
  ZEL_RdsEncEnable(&cfg);
  uint32_t feat = ZEL_RDSE_FEAT_PS;
  if (!st.rt.empty()) {
    zel_rdse_rt rt{};
    rt.count = 1;
    rt.item[0].text = reinterpret_cast<const uint8_t *>(st.rt.data());
    rt.item[0].len = static_cast<uint16_t>(st.rt.size() < 64 ? st.rt.size() : 64);
    rt.item[0].rtp_type = 255;
    ZEL_RdsEncSetValue(ZEL_RDSE_FEAT_RT, &rt);
    feat |= ZEL_RDSE_FEAT_RT;
  }
  if (st.ct) {
    zel_rdse_ct ct{};
    ct.mjd = 61398;  // 2026-12-24
    ct.hour = 18;
    ct.minute = 0;
    ct.lto = 2;
    ZEL_RdsEncSetValue(ZEL_RDSE_FEAT_CT, &ct);
    feat |= ZEL_RDSE_FEAT_CT;
  }
  ZEL_RdsEncSetFeatMask(feat);
}

void next_group(uint8_t *group, void *) {
  uint8_t count = 1;
  if (ZEL_RdsEncode(&count, group, ZEL_RDSE_MODE_CONTINUOUS) > ZEL_RDSE_FULL || count == 0)
    std::memset(group, 0, ZEL_RDSE_GROUP_BYTES);
}

zel_rds_mod *make_modulator(double rate_hz, bool pilot) {
  zel_rds_mod_config cfg;
  ZEL_RdsModDefaults(&cfg);
  cfg.sample_rate_hz = rate_hz;
  if (!pilot) cfg.pilot_level = 0;
  cfg.groups = next_group;
  return ZEL_RdsModCreate(&cfg);
}

}  // namespace zel::test
