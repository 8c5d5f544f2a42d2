// The chain around the signal library shared by its test program, tests and
// benchmarks: a station through the core encoder into the modulator, and
// the demodulator's bits through the synchroniser into block records.
#ifndef ZEL_MPX_CHAIN_H
#define ZEL_MPX_CHAIN_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "zel_rds.h"
#include "zel_rds_bits.h"
#include "zel_rds_mpx.h"

namespace zel::mpx {

struct Station {
  uint16_t pi = 0xD311;
  uint8_t pty = 10;
  std::string ps = "ZELRDS";
  std::string rt = "zelrds: RDS from and to the multiplex signal";
  bool ct = true;  // 2026-12-24 18:00 UTC, +1 h
};

// Enables the core encoder for the station (continuous mode).
void start_encoder(const Station &st);
// A zel_rds_group_cback: the encoder's next group.
void next_group(uint8_t *group, void *ctx);

// A demodulator bit and its soft value as the synchroniser's signed value.
int8_t soft_bit(uint8_t bit, float soft);

// Bits with their soft values -> synchroniser -> block records (handed to on_block, kept in
// records unless keep is false).
class Receiver {
 public:
  explicit Receiver(double rate_hz, uint8_t correction = ZEL_RDS_CORRECT_DEFAULT);
  ~Receiver();
  Receiver(const Receiver &) = delete;
  Receiver &operator=(const Receiver &) = delete;
  bool ok() const { return demod_ != nullptr; }

  void feed(const float *x, std::size_t n) { ZEL_RdsDemodFloat(demod_, x, n); }
  void feed(const int16_t *x, std::size_t n) { ZEL_RdsDemodS16(demod_, x, n); }
  // Hands the last block to the synchroniser (it judges a block one bit on).
  void flush();

  const zel_rds_sync &sync() const { return sync_; }
  zel_rds_demod_stats stats() const;
  // Blocks sent in the samples fed (1187.5 / 26 a second) and the share of
  // them not received intact (1 - corrected or clean blocks / blocks sent).
  double blocks_sent() const;
  // Seconds of signal fed.
  double seconds() const;
  double block_error_rate() const;

  std::vector<uint8_t> records;
  bool keep = true;
  std::function<void(const uint8_t *record)> on_block;

 private:
  static void bit_cb(uint8_t bit, float soft, void *ctx);
  static void block_cb(const uint8_t *record, void *ctx);
  zel_rds_demod *demod_ = nullptr;
  zel_rds_sync sync_{};
  double rate_hz_;
};

// Modulator for a station started with start_encoder.
zel_rds_mod *make_modulator(double rate_hz, bool pilot);

}  // namespace zel::mpx

#endif
