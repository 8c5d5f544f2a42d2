#include "chain.h"

#include <cstring>

namespace zel::mpx {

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

Receiver::Receiver(double rate_hz, uint8_t correction) : rate_hz_(rate_hz) {
  ZEL_RdsSyncInit(&sync_, correction);
  demod_ = ZEL_RdsDemodCreate(rate_hz, bit_cb, this);
}

Receiver::~Receiver() { ZEL_RdsDemodDestroy(demod_); }

void Receiver::flush() {
  const int8_t unknown = 0;  // a bit of no reliability
  ZEL_RdsSyncSoft(&sync_, &unknown, 1, block_cb, this);
}

int8_t soft_bit(uint8_t bit, float soft) {
  // The demodulator's soft value is about 1 for a clean bit; 32 steps to it
  // leave room for the surest bits. The sign stays the hard decision's.
  float v = soft * 32.0f;
  if (!(v > -127.0f)) v = v == v ? -127.0f : 0.0f;  // a NaN is no reliability
  if (v > 127.0f) v = 127.0f;
  const auto q = static_cast<int8_t>(v);
  if (bit != 0) return q < 0 ? q : int8_t{-1};
  return q > 0 ? q : int8_t{0};
}

void Receiver::bit_cb(uint8_t bit, float soft, void *ctx) {
  auto *r = static_cast<Receiver *>(ctx);
  const int8_t v = soft_bit(bit, soft);
  ZEL_RdsSyncSoft(&r->sync_, &v, 1, block_cb, r);
}

void Receiver::block_cb(const uint8_t *record, void *ctx) {
  auto *r = static_cast<Receiver *>(ctx);
  if (r->keep) r->records.insert(r->records.end(), record, record + 3);
  if (r->on_block) r->on_block(record);
}

zel_rds_demod_stats Receiver::stats() const {
  zel_rds_demod_stats s;
  ZEL_RdsDemodStats(demod_, &s);
  return s;
}

double Receiver::seconds() const { return static_cast<double>(stats().samples) / rate_hz_; }

double Receiver::blocks_sent() const { return seconds() * ZEL_RDS_BIT_RATE / ZEL_RDS_BLOCK_BITS; }

double Receiver::block_error_rate() const {
  const double sent = blocks_sent();
  if (sent < 1) return 0;
  const double good = static_cast<double>(sync_.by_level[0]) + sync_.by_level[1] + sync_.by_level[2];
  const double bler = 1 - good / sent;
  return bler < 0 ? 0 : bler;
}

}  // namespace zel::mpx
