// Block streams for the benchmarks: a generated station that sends every
// group type a real station sends, the same stream damaged as a weak signal
// damages it, and the real group logs turned into the receiver's records.
#ifndef ZELRDS_BENCH_STREAMS_H
#define ZELRDS_BENCH_STREAMS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zel::bench {

// One group as a log line holds it: blocks A, B, C (or C'), D, each of which
// may have been lost.
struct Group {
  uint16_t blk[4] = {0, 0, 0, 0};
  bool present[4] = {true, true, true, true};
};

// A stream of 3-byte block records {status, MSB, LSB}, as the chip hands them
// to the host.
struct BlockStream {
  std::string name;
  std::vector<uint8_t> bytes;
  std::size_t groups = 0;  // groups the stream was made of, lost ones included
  uint8_t pty_names = 0;   // 1 for RBDS stations
};

// `count` groups of a generated station (PI 0xD311): PS, AF method A, RT
// with song changes, PIN and ECC, ODA announcements, clock time once a
// minute, TMC, PTYN, RT+, an unannounced 12A, EON for three other networks,
// EON traffic switches and fast basic tuning.
std::vector<Group> station_groups(std::size_t count);

// Block records of the groups, every block received without error.
BlockStream to_block_stream(const std::string &name, const std::vector<Group> &groups);

// The same groups received on a weak signal: each block has its error level
// raised (1..3) with probability `raised` and is lost with probability
// `lost`; the same seed gives the same stream.
BlockStream to_noisy_stream(const std::string &name, const std::vector<Group> &groups,
                            double raised, double lost, uint32_t seed);

// The groups split by type, one stream per group type present, in order of
// group type; each named by its type ("0A", "14B") and repeated to at least
// `min_groups` groups.
std::vector<BlockStream> split_by_type(const std::vector<Group> &groups, std::size_t min_groups);

// A hex group log (four 4-digit blocks per line, "----" for a lost block).
std::vector<Group> load_hex_log(const std::string &path);
std::string to_hex_log(const std::vector<Group> &groups);

// Every *.hex capture of `dir`, sorted by name; RBDS for the us_ and ca_
// stations.
std::vector<BlockStream> real_captures(const std::string &dir);

}  // namespace zel::bench

#endif  // ZELRDS_BENCH_STREAMS_H
