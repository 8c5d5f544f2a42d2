// ASCII bits in ('0' and '1', every other byte ignored: the form redsea and
// other RDS tools read and write), through the library's bit synchroniser
// into block records; and the synchroniser's figures for the reports.
#ifndef ZELRDS_TOOLS_BITS_INPUT_H
#define ZELRDS_TOOLS_BITS_INPUT_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/block_records.h"
#include "common/input.h"
#include "zel_rds_bits.h"

namespace zel::tool {

// The reader; correction: ZEL_RDS_CORRECT_*.
std::unique_ptr<InputForm> make_bits_input(uint8_t correction);

// True when the start of the input (within kPeekBytes, after a byte-order
// mark) is ASCII bits beyond doubt: nothing but '0', '1' and white space,
// and a run of at least one block's 26 digits, which no hex log has (its
// longest run is a group of 16 digits written without spaces).
bool looks_like_bits(const uint8_t *p, std::size_t n);

// Adds the counters the synchroniser gained since `last` to the figures;
// last becomes now.
void add_sync_counters(SyncFigures &f, const zel_rds_sync &now, zel_rds_sync &last);

// The figures between two points of one input.
SyncFigures sync_between(const SyncFigures &from, const SyncFigures &to);

// The report lines {label, value} of the synchroniser's figures: bits,
// blocks by error level, acquisitions, losses, slips, and the block error
// rate (blocks delivered uncorrectable among all delivered in sync).
std::vector<std::pair<std::string, std::string>> sync_report(const SyncFigures &f);

}  // namespace zel::tool

#endif  // ZELRDS_TOOLS_BITS_INPUT_H
