// Prints a station's transmitted bits as ASCII '0'/'1', the form other RDS
// tools read (redsea --input bits): groups from the encoder, each turned into
// its 104 bits by ZEL_RdsGroupToBits. Used by tests/peer_bits_redsea.sh.
//
// Usage: zelrds_bits_ascii PI PS RADIOTEXT GROUPS [FEATURES]
//   PI hexadecimal, FEATURES the encoder's feature mask in hexadecimal
//   (default PS, AF and RadioText).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "zel_rds.h"
#include "zel_rds_bits.h"

int main(int argc, char **argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s PI PS RADIOTEXT GROUPS [FEATURES]\n", argv[0]);
    return 2;
  }
  zel_rdse_enable cfg{};
  cfg.pi = static_cast<uint16_t>(std::strtoul(argv[1], nullptr, 16));
  cfg.pty = 10;
  const std::size_t ps_len = std::strlen(argv[2]) < sizeof cfg.ps.text ? std::strlen(argv[2]) : sizeof cfg.ps.text;
  std::memcpy(cfg.ps.text, argv[2], ps_len);
  cfg.ps.text_len = static_cast<uint8_t>(ps_len);
  ZEL_RdsEncEnable(&cfg);
  const std::string text = argv[3];
  zel_rdse_rt rt{};
  rt.item[0].text = reinterpret_cast<const uint8_t *>(text.data());
  rt.item[0].len = static_cast<uint16_t>(text.size());
  rt.item[0].rtp_type = 255;
  rt.count = 1;
  ZEL_RdsEncSetValue(ZEL_RDSE_FEAT_RT, &rt);
  zel_rdse_af af{};
  af.freq[0] = 8760;
  af.freq[1] = 10150;
  af.count = 2;
  ZEL_RdsEncSetValue(ZEL_RDSE_FEAT_AF, &af);
  const uint32_t features = argc > 5 ? static_cast<uint32_t>(std::strtoul(argv[5], nullptr, 16))
                                     : ZEL_RDSE_FEAT_PS | ZEL_RDSE_FEAT_AF | ZEL_RDSE_FEAT_RT;
  ZEL_RdsEncSetFeatMask(features);

  unsigned left = static_cast<unsigned>(std::strtoul(argv[4], nullptr, 10));
  std::vector<uint8_t> groups(8u * 50u);
  std::string line;
  while (left > 0) {
    uint8_t count = static_cast<uint8_t>(left < 50 ? left : 50);
    const uint8_t r = ZEL_RdsEncode(&count, groups.data(), 0);
    if (r != ZEL_RDSE_OK && r != ZEL_RDSE_FULL) return 1;
    for (unsigned g = 0; g < count; ++g) {
      uint8_t bits[ZEL_RDS_GROUP_PACKED_BYTES];
      ZEL_RdsGroupToBits(groups.data() + 8u * g, bits);
      line.clear();
      for (unsigned b = 0; b < ZEL_RDS_GROUP_BITS; ++b) line += static_cast<char>('0' + ((bits[b / 8] >> (7 - b % 8)) & 1));
      std::puts(line.c_str());
    }
    left -= count;
  }
  ZEL_RdsEncDisable();
  return 0;
}
