// Checks behind the benchmark figures, made once per run and reported in
// the context: the decoder, the encoder and the bit layer make no system
// call and allocate nothing, and the decoder delivers at most one callback
// of an event per group.
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "bench.h"
#include "zel_rds.h"
#include "zel_rds_bits.h"

namespace zel::bench {
namespace {

constexpr uint8_t kApp = 1;

void record_to_decoder(const uint8_t *record, void * /*ctx*/) {
  static uint8_t copy[ZEL_RDS_RECORD_BYTES];
  std::memcpy(copy, record, sizeof copy);
  ZEL_FmRDSDecode(kApp, copy, sizeof copy);
}

// The clean stream (every block received, so a group is 12 bytes) as
// transmitted bits, about one group in 50 with a bit flipped, through a
// synchroniser into the decoder.
void bits_to_decoder(const BlockStream &s) {
  static zel_rds_sync sync;
  static uint8_t group[8];
  static uint8_t bits[ZEL_RDS_GROUP_PACKED_BYTES];
  ZEL_RdsSyncInit(&sync, ZEL_RDS_CORRECT_DEFAULT);
  start_decoder(s.pty_names);
  uint32_t x = 62106;
  for (std::size_t off = 0; off + ZEL_RDS_GROUP_BYTES <= s.bytes.size();
       off += ZEL_RDS_GROUP_BYTES) {
    for (std::size_t b = 0; b < 4; ++b) {
      group[2 * b] = s.bytes[off + 3 * b + 1];
      group[2 * b + 1] = s.bytes[off + 3 * b + 2];
    }
    ZEL_RdsGroupToBits(group, bits);
    x = x * 1664525u + 1013904223u;
    if ((x >> 24) < 5) bits[(x >> 8) % sizeof bits] ^= static_cast<uint8_t>(1u << (x & 7u));
    ZEL_RdsSyncBits(&sync, bits, ZEL_RDS_GROUP_BITS, ZEL_RDS_BITS_PACKED, record_to_decoder,
                    nullptr);
  }
}

// The work checked: every stream in chip-sized and one-record buffers, the
// clean one also as bits, then a few thousand encoded groups.
void decode_and_encode(const Streams &streams) {
  static uint8_t host[kChipChunk.bytes];
  auto all = [&](auto &&fn) {
    fn(streams.clean);
    fn(streams.noisy);
    for (const BlockStream &s : streams.real) fn(s);
  };
  all([](const BlockStream &s) {
    start_decoder(s.pty_names);
    decode_stream(s, kChipChunk.bytes, host);
    decode_stream(s, kRecordChunk.bytes, host);
  });
  bits_to_decoder(streams.clean);
  static uint8_t out[ZEL_RDSE_GROUP_BYTES * 255];
  configure_encoder(kEveryEncoderFeature);
  for (uint8_t mode : {ZEL_RDSE_MODE_CONTINUOUS, ZEL_RDSE_MODE_CYCLE}) {
    for (int i = 0; i < 20; ++i) {
      uint8_t count = 255;
      ZEL_RdsEncode(&count, out, mode);
    }
  }
}

// Runs the work in a child that the kernel kills at its first system call
// other than exit.
std::string syscalls_during(const Streams &streams) {
  const pid_t child = fork();
  if (child < 0) return "not checked (fork failed)";
  if (child == 0) {
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_exit_group, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_exit, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog prog = {static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    constexpr int kNotInstalled = 3;
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &prog) != 0) {
      _exit(kNotInstalled);
    }
    decode_and_encode(streams);
    _exit(0);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) return "not checked (wait failed)";
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "none (seccomp allowed only exit)";
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGSYS) return "FOUND: killed at a system call";
  if (WIFSIGNALED(status))
    return "FOUND: child killed by signal " + std::to_string(WTERMSIG(status));
  return "not checked (seccomp unavailable)";
}

// Callbacks of each event within the current one-record call; a call of one
// record completes at most one group. Event 17 carries one item of another
// network per callback, so its items count apart (a 14A group of variant 13
// reports the PTY and the TA of that network in two callbacks).
constexpr unsigned kEonSubTypes = 8;
unsigned g_in_call[ZEL_RDS_EVT_COUNT + kEonSubTypes];
unsigned g_most = 0;
std::string g_most_event;

void count_in_call(uint8_t event, void *payload, uint8_t /*app_id*/) {
  if (event >= ZEL_RDS_EVT_COUNT) return;
  unsigned key = event;
  std::string name = std::to_string(event);
  if (event == ZEL_RDS_EVT_EON && payload != nullptr) {
    const unsigned sub_type =
        static_cast<const zel_rds_eon_evt *>(payload)->sub_type % kEonSubTypes;
    key = ZEL_RDS_EVT_COUNT + sub_type;
    name += " sub-type " + std::to_string(sub_type);
  }
  if (++g_in_call[key] > g_most) {
    g_most = g_in_call[key];
    g_most_event = name;
  }
}

std::string most_callbacks_of_one_event_per_group(const Streams &streams) {
  g_most = 0;
  auto one = [](const BlockStream &s) {
    ZEL_FmRDSInitDecoder();
    ZEL_FmRDSRegister(s.pty_names, ZEL_RDS_MASK_ALL, count_in_call, kApp);
    ZEL_FmRDSResetDecoder(kApp);
    uint8_t record[3];
    for (std::size_t off = 0; off + 3 <= s.bytes.size(); off += 3) {
      std::memset(g_in_call, 0, sizeof g_in_call);
      std::memcpy(record, s.bytes.data() + off, 3);
      ZEL_FmRDSDecode(kApp, record, 3);
    }
  };
  one(streams.clean);
  one(streams.noisy);
  for (const BlockStream &s : streams.real) one(s);
  if (g_most <= 1) return std::to_string(g_most);
  return std::to_string(g_most) + " (event " + g_most_event + ")";
}

}  // namespace

void run_audits(const Streams &streams) {
  count_allocations(true);
  decode_and_encode(streams);
  count_allocations(false);
  benchmark::AddCustomContext("allocations while decoding and encoding",
                              std::to_string(allocations()));
  benchmark::AddCustomContext("system calls while decoding and encoding", syscalls_during(streams));
  benchmark::AddCustomContext("most callbacks of one event in one group",
                              most_callbacks_of_one_event_per_group(streams));
}

}  // namespace zel::bench
