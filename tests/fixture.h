// Test fixture: a stream builder that turns blocks and groups into the
// receiver's 3-byte block records, and an event recorder that copies every
// payload during the callback.
#ifndef ZELRDS_TESTS_FIXTURE_H
#define ZELRDS_TESTS_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "zel_rds.h"
#include "zel_rds_fields.h"

namespace zel::test {

// Block identities as the status byte carries them in bits 7..4.
enum Blk : uint8_t {
  A = ZEL_RDS_BLK_A >> 4,
  B = ZEL_RDS_BLK_B >> 4,
  C = ZEL_RDS_BLK_C >> 4,
  D = ZEL_RDS_BLK_D >> 4,
  Cp = ZEL_RDS_BLK_CP >> 4
};

// One status byte: identity in bits 7..4, error level in bits 3..2.
constexpr uint8_t status(uint8_t id, uint8_t err = 0) {
  return zel_rds_rec_status(static_cast<uint8_t>(id << 4), err);
}

// Block B of any group: type, TP, PTY and five group-specific bits.
constexpr uint16_t block_b(unsigned group_num, bool version_b, unsigned tp, unsigned pty,
                           unsigned low5) {
  return zel_rds_b_make(zel_rds_group_type_make(group_num, version_b), tp, pty, low5);
}

// A group as the receiver hands it over: four blocks, each with an error
// level, and each possibly lost. Block 2 is labelled C' for version B.
struct Group {
  uint16_t blk[4] = {0, 0, 0, 0};
  uint8_t err[4] = {0, 0, 0, 0};
  bool present[4] = {true, true, true, true};
  int third_id = -1;  // identity of the third block; -1: C or C' by version

  Group() = default;
  Group(uint16_t a, uint16_t b, uint16_t c, uint16_t d) : blk{a, b, c, d} {}

  Group &error(int i, uint8_t level) {
    err[i] = level;
    return *this;
  }
  Group &drop(int i) {
    present[i] = false;
    return *this;
  }
  Group &third(uint8_t id) {
    third_id = id;
    return *this;
  }
  bool version_b() const { return zel_rds_b_version_b(blk[1]) != 0; }
};

// A stream of block records.
class Stream {
 public:
  Stream &record(uint8_t id, uint16_t value, uint8_t err = 0) {
    bytes_.push_back(status(id, err));
    bytes_.push_back(static_cast<uint8_t>(value >> 8));
    bytes_.push_back(static_cast<uint8_t>(value & 0xFF));
    return *this;
  }
  Stream &group(const Group &g) {
    static const uint8_t kIds[4] = {A, B, C, D};
    for (int i = 0; i < 4; ++i) {
      if (!g.present[i]) continue;
      uint8_t id = kIds[i];
      if (i == 2)
        id = g.third_id >= 0 ? static_cast<uint8_t>(g.third_id)
                             : static_cast<uint8_t>(g.version_b() ? Cp : C);
      record(id, g.blk[i], g.err[i]);
    }
    return *this;
  }
  Stream &group(uint16_t a, uint16_t b, uint16_t c, uint16_t d) { return group(Group(a, b, c, d)); }
  Stream &repeat(const Group &g, int times) {
    for (int i = 0; i < times; ++i) group(g);
    return *this;
  }
  Stream &append(const Stream &other) {
    bytes_.insert(bytes_.end(), other.bytes_.begin(), other.bytes_.end());
    return *this;
  }
  std::vector<uint8_t> &bytes() { return bytes_; }
  const std::vector<uint8_t> &bytes() const { return bytes_; }
  std::size_t size() const { return bytes_.size(); }

 private:
  std::vector<uint8_t> bytes_;
};

// One delivered event with a copy of its payload. Texts that a payload
// points to are copied into `text`.
struct Event {
  uint8_t event = 0;
  uint8_t app_id = 0;
  std::vector<uint8_t> payload;
  std::string text;

  template <typename T>
  T as() const {
    T t;
    std::memset(static_cast<void *>(&t), 0, sizeof t);
    std::memcpy(static_cast<void *>(&t), payload.data(),
                payload.size() < sizeof t ? payload.size() : sizeof t);
    return t;
  }
  uint8_t u8() const { return payload.empty() ? 0 : payload[0]; }
  uint16_t u16() const { return as<uint16_t>(); }
};

// Records every event delivered to its callback.
class Recorder {
 public:
  static std::vector<Event> &events() {
    static std::vector<Event> all;
    return all;
  }
  static void clear() { events().clear(); }
  // Hook run inside the callback after the event is recorded (re-entry tests).
  static void (*&hook())(uint8_t event) {
    static void (*h)(uint8_t) = nullptr;
    return h;
  }

  static void cback(uint8_t event, void *payload, uint8_t app_id) {
    Event e;
    e.event = event;
    e.app_id = app_id;
    copy_payload(e, payload);
    events().push_back(e);
    if (hook() != nullptr) hook()(event);
  }

  // The events of one number, in order.
  static std::vector<Event> of(uint8_t event) {
    std::vector<Event> out;
    for (const Event &e : events()) {
      if (e.event == event) out.push_back(e);
    }
    return out;
  }
  static std::vector<uint8_t> numbers() {
    std::vector<uint8_t> out;
    for (const Event &e : events()) out.push_back(e.event);
    return out;
  }

 private:
  static void bytes(Event &e, const void *p, std::size_t n) {
    const auto *b = static_cast<const uint8_t *>(p);
    e.payload.assign(b, b + n);
  }
  // Each payload record is copied whole; the texts it points to are copied
  // into `text` by the overload of its record type.
  template <typename Record>
  static void copy_as(Event &e, const void *p) {
    bytes(e, p, sizeof(Record));
    texts(e, *static_cast<const Record *>(p));
  }
  template <typename Record>
  static void texts(Event &, const Record &) {}
  static void texts(Event &e, const zel_rds_pty_evt &r) { e.text = r.p_pty_name; }
  static void texts(Event &e, const zel_rds_name_evt &r) {
    e.text.assign(reinterpret_cast<const char *>(r.p_text), ZEL_RDS_PS_LEN);
  }
  static void texts(Event &e, const zel_rds_rt_evt &r) {
    e.text.assign(reinterpret_cast<const char *>(r.p_text), ZEL_RDS_RT_LEN);
  }
  static void texts(Event &e, const zel_rds_eon_evt &r) {
    if (r.sub_type == ZEL_RDS_EON_PS) {
      e.text.assign(reinterpret_cast<const char *>(r.p_ps), ZEL_RDS_PS_LEN);
    }
    if (r.sub_type == ZEL_RDS_EON_PTY) e.text = r.p_pty_name;
  }
  static void copy_payload(Event &e, void *p) {
#define ZT_COPY_EVENT(num, NAME, name, mask, record) \
  case num: copy_as<record>(e, p); break;
    switch (e.event) {
      ZEL_RDS_EVENT_TABLE(ZT_COPY_EVENT)
      default: break;
    }
#undef ZT_COPY_EVENT
  }
};

// Feeds a stream to the decoder in calls of at most `chunk` bytes.
inline void feed(std::vector<uint8_t> bytes, std::size_t chunk, uint8_t app_id = 1) {
  if (chunk == 0) chunk = bytes.size();
  for (std::size_t off = 0; off < bytes.size(); off += chunk) {
    const std::size_t n = bytes.size() - off < chunk ? bytes.size() - off : chunk;
    ZEL_FmRDSDecode(app_id, bytes.data() + off, static_cast<uint16_t>(n));
  }
}
inline void feed(const Stream &s, std::size_t chunk = 0, uint8_t app_id = 1) {
  feed(s.bytes(), chunk, app_id);
}

// A decoder initialised, registered (app_id 1, every event) and reset.
class DecoderTest : public ::testing::Test {
 protected:
  static constexpr uint8_t kApp = 1;
  void SetUp() override { start(0, ZEL_RDS_MASK_ALL); }
  void TearDown() override { Recorder::hook() = nullptr; }
  void start(uint8_t pty_names, uint32_t mask) {
    ZEL_FmRDSInitDecoder();
    ASSERT_EQ(ZEL_FmRDSRegister(pty_names, mask, Recorder::cback, kApp), ZEL_RDS_OK);
    ASSERT_EQ(ZEL_FmRDSResetDecoder(kApp), ZEL_RDS_OK);
    Recorder::clear();
  }
};

}  // namespace zel::test

#endif  // ZELRDS_TESTS_FIXTURE_H
