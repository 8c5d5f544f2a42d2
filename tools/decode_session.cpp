#include "decode_session.h"

#include <cstring>

namespace zelcli {
namespace {

// The application handle the tool registers with.
constexpr uint8_t kAppId = 1;

DecodeSession *g_session = nullptr;
Confirmer *g_confirm = nullptr;

}  // namespace

DecodeSession::DecodeSession(const DecodeOptions &o, std::string &out) : o_(o), chunk_(o.chunk) {
  ctx_.rbds = o.rbds;
  if (o.output == OutputFormat::kSummary) {
    auto station = std::make_unique<Station>(ctx_);
    station_ = station.get();
    sink_ = std::move(station);
  } else {
    sink_ = std::make_unique<JsonEventWriter>(out, ctx_, o.selected);
  }
  confirm_ = std::make_unique<Confirmer>(*sink_, ctx_, o.raw);
  g_session = this;
  g_confirm = confirm_.get();
  ZEL_FmRDSInitDecoder();
  ZEL_FmRDSRegister(o.rbds ? 1 : 0, o.mask, &DecodeSession::cback, kAppId);
}

DecodeSession::~DecodeSession() {
  if (g_session == this) {
    g_session = nullptr;
    g_confirm = nullptr;
  }
}

void DecodeSession::cback(uint8_t event, void *payload, uint8_t /*app_id*/) {
  if (event == ZEL_RDS_EVT_REGISTER || g_confirm == nullptr) return;
  g_confirm->on_event(event, payload);
}

void DecodeSession::begin_stream() {
  ZEL_FmRDSResetDecoder(kAppId);
  confirm_->reset();
  fill_ = 0;
  stats_ = Stats();
  if (station_ != nullptr) {
    auto station = std::make_unique<Station>(ctx_);
    station_ = station.get();
    sink_ = std::move(station);
    confirm_ = std::make_unique<Confirmer>(*sink_, ctx_, o_.raw);
    g_confirm = confirm_.get();
  }
}

void DecodeSession::feed(const uint8_t *records, std::size_t n) {
  while (n > 0) {
    std::size_t take = chunk_.size() - fill_;
    if (take > n) take = n;
    std::memcpy(chunk_.data() + fill_, records, take);
    fill_ += take;
    records += take;
    n -= take;
    if (fill_ == chunk_.size()) decode_chunk();
  }
}

void DecodeSession::feed_group(const uint16_t *blk, const bool *present, std::size_t n, const uint8_t *records,
                               uint8_t error_level) {
  confirm_->on_input_line();
  if (present[0] && present[1] && present[2] && present[3]) {
    const uint8_t levels[4] = {error_level, error_level, error_level, error_level};
    confirm_->on_input_group(blk, levels);
  }
  feed(records, n);
}

void DecodeSession::end_stream() {
  if (fill_ > 0) decode_chunk();
  confirm_->finish();
}

void DecodeSession::decode_chunk() {
  // The evidence first: the library may rewrite the buffer as it decodes.
  confirm_->on_records(chunk_.data(), fill_);
  ZEL_FmRDSDecode(kAppId, chunk_.data(), static_cast<uint16_t>(fill_));
  fill_ = 0;
}

std::string DecodeSession::report() const {
  return station_ != nullptr ? station_->report(stats_, o_.rbds) : std::string();
}

}  // namespace zelcli
