// The signal library's receiver (zel_rds_mpx.h) for the tool: samples in,
// block records gathered for the decode session, the figures for the
// summary. Where the tool is built without the signal library, nothing here
// is compiled.
#ifndef ZELRDS_TOOLS_MPX_RECEIVER_H
#define ZELRDS_TOOLS_MPX_RECEIVER_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/block_records.h"
#include "zel_rds_mpx.h"

namespace zel::tool {

class MpxReceiver {
 public:
  // Stream 0, and with rds2 the RDS2 streams 1-3 when the rate carries
  // them (from ZEL_RDS2_MIN_RATE_HZ).
  MpxReceiver(double rate_hz, uint8_t correction, bool rds2 = false)
      : rx_(ZEL_RdsRxCreateStreams(rate_hz, correction,
                                   rds2 && rate_hz >= ZEL_RDS2_MIN_RATE_HZ ? ZEL_RDS_STREAMS : 1,
                                   &MpxReceiver::keep, this)) {}
  ~MpxReceiver() { ZEL_RdsRxDestroy(rx_); }
  MpxReceiver(const MpxReceiver &) = delete;
  MpxReceiver &operator=(const MpxReceiver &) = delete;
  // False when the receiver refused the rate.
  bool ok() const { return rx_ != nullptr; }

  void feed(const float *x, std::size_t n) { ZEL_RdsRxFloat(rx_, x, n); }
  void feed(const int16_t *x, std::size_t n) { ZEL_RdsRxS16(rx_, x, n); }
  void flush() { ZEL_RdsRxFlush(rx_); }

  // Stream 0's records found since the last clear.
  std::vector<uint8_t> records;
  // The RDS2 streams' records (1-3 at [0..2]), since the last clear.
  std::vector<uint8_t> rds2_records[ZEL_RDS_STREAMS - 1];
  const zel_rds_sync &sync() const { return *ZEL_RdsRxSync(rx_); }
  zel_rds_rx_stats stats() const {
    zel_rds_rx_stats s;
    ZEL_RdsRxStats(rx_, &s);
    return s;
  }
  // The signal's figures, after those of the inputs before (start).
  SignalFigures figures(const SignalFigures &start) const {
    const zel_rds_rx_stats s = stats();
    SignalFigures f;
    f.present = true;
    f.seconds = start.seconds + s.seconds;
    f.blocks_sent = start.blocks_sent + s.blocks_sent;
    f.rds_level = s.demod.rds_level;
    f.pilot_level = s.demod.pilot_level;
    f.carrier_offset_hz = s.demod.carrier_offset_hz;
    f.clock_offset_ppm = s.demod.clock_offset_ppm;
    f.pilot_locked = s.demod.pilot_locked != 0;
    for (uint8_t k = 1; k < ZEL_RdsRxStreams(rx_); ++k) {
      const zel_rds_sync &y = *ZEL_RdsRxStreamSync(rx_, k);
      f.rds2_good[k - 1] = start.rds2_good[k - 1] +
                           static_cast<double>(y.by_level[0] + y.by_level[1] + y.by_level[2]);
    }
    return f;
  }

 private:
  static void keep(uint8_t stream, const uint8_t *record, void *ctx) {
    auto &r = *static_cast<MpxReceiver *>(ctx);
    auto &v = stream == 0 ? r.records : r.rds2_records[stream - 1];
    v.insert(v.end(), record, record + ZEL_RDS_RECORD_BYTES);
  }
  zel_rds_rx *rx_;
};

}  // namespace zel::tool

#endif  // ZELRDS_TOOLS_MPX_RECEIVER_H
