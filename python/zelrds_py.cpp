// The Python module's native part, zelrds._zelrds: the tool's decode
// session (confirmation layer and JSON printers) on bytes in memory, the
// receiver on numpy arrays, the encoder from a
// station's settings, and the modulator. zelrds/__init__.py wraps it.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <complex>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/bits_input.h"
#include "common/cli.h"
#include "common/input.h"
#include "decode/decode_session.h"
#include "encode/encode_cmd.h"
#include "encode/settings.h"
#include "encode/station_file.h"
#include "zel_rds_bits.h"
#include "zel_rds_fields.h"
#include "zel_rds_iq.h"
#include "zel_rds_mpx.h"

namespace py = pybind11;

namespace {

using zel::tool::DecodeOptions;

// The tool's decoding of one stream held in memory: JSON Lines out.
std::string decode_bytes(const py::bytes &data, const std::string &input, bool raw, bool rbds,
                         const std::string &style, bool partial, bool bler,
                         const std::string &events) {
  DecodeOptions o;
  o.raw = raw;
  o.rbds = rbds;
  o.partial = partial;
  o.bler = bler;
  if (style == "redsea") {
    o.json = zel::tool::JsonStyle::kRedsea;
  } else if (style != "events") {
    throw py::value_error("style: 'events' or 'redsea', not '" + style + "'");
  }
  std::string error;
  if (!zel::tool::parse_event_list(events, &o.mask, &o.selected, &error))
    throw py::value_error("events: " + error);
  std::string bytes = data;
  std::string out;
  if (bytes.empty()) return out;
  std::unique_ptr<zel::tool::InputForm> form;
  if (input == "hex") {
    form = zel::tool::make_hex_log_input(o.error_level);
  } else if (input == "blocks") {
    form = zel::tool::make_block_record_input();
  } else if (input == "bits") {
    form = zel::tool::make_bits_input(o.correction);
  } else {
    throw py::value_error("input: 'hex', 'blocks' or 'bits', not '" + input + "'");
  }
  std::FILE *f = ::fmemopen(bytes.data(), bytes.size(), "rb");
  if (f == nullptr) throw std::runtime_error("cannot read the bytes as a stream");
  {
    zel::tool::DecodeSession session(o, out, false);
    session.begin_stream();
    zel::tool::ByteReader reader(f);
    const std::string name = "<" + input + ">";
    const zel::tool::InputNote note = {name, false, nullptr};
    form->read(reader, note, session, session.stats());
    session.end_stream();
  }
  std::fclose(f);
  return out;
}

// The signal library's FM front end of one station: complex IQ samples in
// (complex64 as cf32, or interleaved uint8 as rtl_sdr's cu8), MPX out.
class FmFrontEnd {
 public:
  FmFrontEnd(double iq_rate_hz, double offset_hz) : f_(ZEL_RdsFmCreate(iq_rate_hz, offset_hz)) {
    if (f_ == nullptr) throw py::value_error("the FM front end refuses the rate or the offset");
  }
  ~FmFrontEnd() { ZEL_RdsFmDestroy(f_); }
  FmFrontEnd(const FmFrontEnd &) = delete;
  FmFrontEnd &operator=(const FmFrontEnd &) = delete;

  double mpx_rate() const { return ZEL_RdsFmMpxRate(f_); }
  py::array_t<float> cf32(
      const py::array_t<std::complex<float>, py::array::c_style | py::array::forcecast> &iq) {
    if (iq.ndim() != 1) throw py::value_error("iq: a 1-D array");
    return run(ZEL_RDS_IQ_CF32, iq.data(), static_cast<std::size_t>(iq.size()));
  }
  py::array_t<float> cu8(
      const py::array_t<uint8_t, py::array::c_style | py::array::forcecast> &iq) {
    if (iq.ndim() != 1 || iq.size() % 2 != 0)
      throw py::value_error("iq: a 1-D array of I, Q bytes");
    return run(ZEL_RDS_IQ_CU8, iq.data(), static_cast<std::size_t>(iq.size()) / 2);
  }
  double level_db() const {
    zel_rds_fm_stats s;
    ZEL_RdsFmStats(f_, &s);
    return s.level_db;
  }

 private:
  py::array_t<float> run(uint8_t format, const void *iq, std::size_t n) {
    py::array_t<float> out(static_cast<py::ssize_t>(ZEL_RdsFmMaxOut(f_, n)));
    const std::size_t got = ZEL_RdsFmExecute(f_, format, iq, n, out.mutable_data());
    out.resize({static_cast<py::ssize_t>(got)});
    return out;
  }
  zel_rds_fm *f_;
};

// The signal library's receiver (demodulator and bit synchroniser): samples
// in, block records out; with soft, a second demodulator beside it hands
// out every bit's soft value (the receiver keeps them to itself).
class Receiver {
 public:
  Receiver(double rate_hz, int correction, bool soft) {
    rx_ = ZEL_RdsRxCreate(rate_hz, static_cast<uint8_t>(correction), &Receiver::block_cb, this);
    if (rx_ == nullptr)
      throw py::value_error("the receiver refuses the sample rate " + std::to_string(rate_hz));
    if (soft) demod_ = ZEL_RdsDemodCreate(rate_hz, &Receiver::bit_cb, this);
  }
  ~Receiver() {
    ZEL_RdsDemodDestroy(demod_);
    ZEL_RdsRxDestroy(rx_);
  }
  Receiver(const Receiver &) = delete;
  Receiver &operator=(const Receiver &) = delete;

  py::tuple feed(const py::array_t<float, py::array::c_style | py::array::forcecast> &x) {
    records_.clear();
    soft_.clear();
    if (x.ndim() != 1) throw py::value_error("samples: a 1-D array");
    const auto n = static_cast<std::size_t>(x.size());
    ZEL_RdsRxFloat(rx_, x.data(), n);
    if (demod_ != nullptr) ZEL_RdsDemodFloat(demod_, x.data(), n);
    return take();
  }
  py::tuple flush() {
    records_.clear();
    soft_.clear();
    ZEL_RdsRxFlush(rx_);
    return take();
  }
  py::dict stats() const {
    zel_rds_rx_stats s;
    ZEL_RdsRxStats(rx_, &s);
    const zel_rds_sync &sync = *ZEL_RdsRxSync(rx_);
    py::dict d;
    d["seconds"] = s.seconds;
    d["bits"] = s.demod.bits;
    d["rds_level"] = s.demod.rds_level;
    d["pilot_level"] = s.demod.pilot_level;
    d["carrier_offset_hz"] = s.demod.carrier_offset_hz;
    d["clock_offset_ppm"] = s.demod.clock_offset_ppm;
    d["pilot_locked"] = s.demod.pilot_locked != 0;
    d["blocks_sent"] = s.blocks_sent;
    d["block_error_rate"] = s.block_error_rate;
    d["blocks"] = sync.blocks;
    py::list levels;
    for (uint32_t v : sync.by_level) levels.append(v);
    d["blocks_by_level"] = levels;
    d["sync_acquired"] = sync.acquired;
    d["sync_lost"] = sync.lost;
    return d;
  }

 private:
  py::tuple take() {
    py::array_t<float> soft(static_cast<py::ssize_t>(soft_.size()));
    std::copy(soft_.begin(), soft_.end(), soft.mutable_data());
    return py::make_tuple(
        py::bytes(reinterpret_cast<const char *>(records_.data()), records_.size()), soft);
  }
  static void bit_cb(uint8_t /*bit*/, float soft, void *ctx) {
    static_cast<Receiver *>(ctx)->soft_.push_back(soft);
  }
  static void block_cb(const uint8_t *record, void *ctx) {
    auto *r = static_cast<Receiver *>(ctx);
    r->records_.insert(r->records_.end(), record, record + ZEL_RDS_RECORD_BYTES);
  }
  zel_rds_rx *rx_ = nullptr;
  zel_rds_demod *demod_ = nullptr;
  std::vector<uint8_t> records_;
  std::vector<float> soft_;
};

// The encoder: a station's settings (the station file's JSON) to groups,
// one row of blocks A B C D each.
py::array_t<uint16_t> encode(const std::string &station_json, long groups, bool cycle) {
  zel::tool::Station st;
  std::string error;
  if (zel::tool::read_station_json(station_json, "station", st, &error) !=
      zel::tool::FileResult::kOk) {
    throw py::value_error(error);
  }
  error = zel::tool::finish_station(st);
  if (!error.empty()) throw py::value_error(error);
  if (!cycle && groups < 0) throw py::value_error("groups: 0 or more");
  std::vector<uint16_t> blocks;
  error = zel::tool::encode_station(st, groups, cycle, [&](const uint8_t *g) {
    for (unsigned b = 0; b < 4; ++b)
      blocks.push_back(zel_rds_block_at(g + b * ZEL_RDS_BLOCK_BYTES));
    return true;
  });
  if (!error.empty()) throw py::value_error(error);
  const auto n = static_cast<py::ssize_t>(blocks.size() / 4);
  py::array_t<uint16_t> out({n, static_cast<py::ssize_t>(4)});
  std::copy(blocks.begin(), blocks.end(), out.mutable_data());
  return out;
}

// The modulator: the groups (sent again from the first when they run out)
// into n samples of the composite signal.
struct GroupSource {
  const uint16_t *blocks;
  std::size_t groups;
  std::size_t next = 0;
  static void cb(uint8_t *group, void *ctx) {
    auto *s = static_cast<GroupSource *>(ctx);
    const uint16_t *g = s->blocks + 4 * (s->next++ % s->groups);
    for (unsigned b = 0; b < 4; ++b) {
      group[2 * b] = static_cast<uint8_t>(g[b] >> 8);
      group[2 * b + 1] = static_cast<uint8_t>(g[b] & 0xFF);
    }
  }
};

py::array_t<float> modulate(
    const py::array_t<uint16_t, py::array::c_style | py::array::forcecast> &groups, double rate_hz,
    long samples, float rds_level, float pilot_level) {
  if (groups.ndim() != 2 || groups.shape(1) != 4 || groups.shape(0) == 0) {
    throw py::value_error("groups: an array of shape (n, 4), n at least 1");
  }
  if (samples < 0) throw py::value_error("samples: 0 or more");
  GroupSource src{groups.data(), static_cast<std::size_t>(groups.shape(0))};
  zel_rds_mod_config cfg;
  ZEL_RdsModDefaults(&cfg);
  cfg.sample_rate_hz = rate_hz;
  if (rds_level >= 0) cfg.rds_level = rds_level;
  if (pilot_level >= 0) cfg.pilot_level = pilot_level;
  cfg.groups = &GroupSource::cb;
  cfg.ctx = &src;
  zel_rds_mod *m = ZEL_RdsModCreate(&cfg);
  if (m == nullptr) throw py::value_error("the modulator refuses the rate or a level");
  py::array_t<float> out(static_cast<py::ssize_t>(samples));
  ZEL_RdsModGenerate(m, out.mutable_data(), static_cast<std::size_t>(samples));
  ZEL_RdsModDestroy(m);
  return out;
}

}  // namespace

PYBIND11_MODULE(_zelrds, m) {
  m.doc() = "zelrds native part; use the zelrds package";
  m.def("decode_bytes", &decode_bytes, py::arg("data"), py::arg("input"), py::arg("raw"),
        py::arg("rbds"), py::arg("style"), py::arg("partial"), py::arg("bler"), py::arg("events"),
        "The tool's decoding of a stream in memory (hex lines, block records or ASCII bits); JSON "
        "Lines.");
  py::class_<FmFrontEnd>(m, "FmFrontEnd", "The signal library's FM front end: IQ samples to MPX.")
      .def(py::init<double, double>(), py::arg("iq_rate_hz"), py::arg("offset_hz"))
      .def("mpx_rate", &FmFrontEnd::mpx_rate, "The rate of the MPX samples it writes, Hz.")
      .def("cf32", &FmFrontEnd::cf32, py::arg("iq"), "Complex float samples in; MPX samples out.")
      .def("cu8", &FmFrontEnd::cu8, py::arg("iq"),
           "Interleaved unsigned 8-bit I, Q (rtl_sdr) in; MPX out.")
      .def("level_db", &FmFrontEnd::level_db, "Power in the channel, dB against full scale.");
  py::class_<Receiver>(m, "Receiver",
                       "The signal library's receiver: MPX samples to block records.")
      .def(py::init<double, int, bool>(), py::arg("rate_hz"), py::arg("correction"),
           py::arg("soft"))
      .def("feed", &Receiver::feed, py::arg("samples"),
           "Feeds samples; returns (block records, soft bits).")
      .def("flush", &Receiver::flush,
           "Hands on the last block; returns (block records, soft bits).")
      .def("stats", &Receiver::stats, "The demodulator's and the synchroniser's figures.");
  m.def("encode", &encode, py::arg("station_json"), py::arg("groups"), py::arg("cycle"),
        "Groups of a station (its settings as a station file's JSON), shape (n, 4).");
  m.def("modulate", &modulate, py::arg("groups"), py::arg("rate_hz"), py::arg("samples"),
        py::arg("rds_level"), py::arg("pilot_level"),
        "The composite signal of the groups, float32 samples.");
  m.attr("BLK_A") = ZEL_RDS_BLK_A;
  m.attr("BLK_B") = ZEL_RDS_BLK_B;
  m.attr("BLK_C") = ZEL_RDS_BLK_C;
  m.attr("BLK_CP") = ZEL_RDS_BLK_CP;
  m.attr("BLK_D") = ZEL_RDS_BLK_D;
  m.attr("CORRECT_NONE") = ZEL_RDS_CORRECT_NONE;
  m.attr("CORRECT_2") = ZEL_RDS_CORRECT_2;
  m.attr("CORRECT_5") = ZEL_RDS_CORRECT_5;
  m.attr("CORRECT_DEFAULT") = ZEL_RDS_CORRECT_DEFAULT;
}
