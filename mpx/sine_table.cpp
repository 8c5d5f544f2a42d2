#include "sine_table.h"

#include <array>
#include <cmath>

namespace zel::mpx {
namespace {

std::array<float, 1u << kSineBits> make_sine_table() {
  std::array<float, 1u << kSineBits> t{};
  for (unsigned i = 0; i < t.size(); ++i)
    t[i] = static_cast<float>(std::sin(2 * 3.14159265358979323846 * (i + 0.5) / t.size()));
  return t;
}

const std::array<float, 1u << kSineBits> kTable = make_sine_table();

}  // namespace

const float *const kSineTable = kTable.data();

}  // namespace zel::mpx
