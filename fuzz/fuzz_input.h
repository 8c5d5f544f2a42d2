// A reader over the fuzzer's input: every harness takes its choices from it.
// Reading past the end yields zeros, so that every input, however short,
// drives a complete (if dull) run and a corpus file replays the same way
// everywhere.
#ifndef ZELRDS_FUZZ_FUZZ_INPUT_H
#define ZELRDS_FUZZ_FUZZ_INPUT_H

#include <cstddef>
#include <cstdint>

namespace zel::fuzz {

class Input {
 public:
  Input(const uint8_t *data, std::size_t size) : data_(data), size_(size) {}

  bool empty() const { return pos_ >= size_; }
  std::size_t left() const { return pos_ < size_ ? size_ - pos_ : 0; }

  uint8_t u8() { return pos_ < size_ ? data_[pos_++] : 0; }
  uint16_t u16() {
    const unsigned hi = u8();
    return static_cast<uint16_t>((hi << 8) | u8());
  }
  uint32_t u32() {
    const uint32_t hi = u16();
    return (hi << 16) | u16();
  }
  bool flag() { return (u8() & 1u) != 0; }
  // A value in 0..n-1 (n > 0).
  unsigned below(unsigned n) { return n <= 256 ? u8() % n : u16() % n; }
  // One of the entries of a table.
  template <typename T, std::size_t N>
  T pick(const T (&table)[N]) {
    return table[below(static_cast<unsigned>(N))];
  }

  // The next n bytes (fewer at the end); advances past them.
  const uint8_t *take(std::size_t n, std::size_t *got) {
    const std::size_t k = n < left() ? n : left();
    const uint8_t *p = data_ + (pos_ < size_ ? pos_ : size_);
    pos_ += k;
    *got = k;
    return p;
  }

 private:
  const uint8_t *data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

}  // namespace zel::fuzz

#endif  // ZELRDS_FUZZ_FUZZ_INPUT_H
