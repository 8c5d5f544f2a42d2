// V4L2 RDS records (Linux radio drivers) through the tool, and the
// auto-detection that tells them from block records.
#include "cli_harness.h"

namespace zel::test::cli {
namespace {

// Block records {status, MSB, LSB} as a V4L2 driver delivers them: LSB,
// MSB, then the block number (bits 2..0, copied into bits 5..3 as older
// drivers do when copy_number) with the error flags of the kernel's
// linux/videodev2.h: 0x80 error, 0x40 corrected.
std::string to_v4l2(const std::string &records, bool copy_number) {
  std::string out;
  for (std::size_t i = 0; i + 3 <= records.size(); i += 3) {
    const auto status = static_cast<uint8_t>(records[i]);
    const unsigned number = status >> 4;
    const unsigned level = (status >> 2) & 3u;
    unsigned b = number | (copy_number ? number << 3 : 0u);
    if (level == 3) b |= 0x80;
    if (level == 1 || level == 2) b |= 0x40;
    out += records[i + 2];
    out += records[i + 1];
    out += static_cast<char>(b);
  }
  return out;
}

// Rates the blocks of every fifth group: C and D corrected (level 1), and
// block B of every seventh uncorrectable (level 3), which the flags carry.
std::string rate_some(std::string records) {
  for (std::size_t g = 0; g * 12 + 12 <= records.size(); ++g) {
    char *r = &records[g * 12];
    if (g % 5 == 0) r[6] = static_cast<char>(r[6] | 0x04), r[9] = static_cast<char>(r[9] | 0x04);
    if (g % 7 == 3) r[3] = static_cast<char>(r[3] | 0x0C);
  }
  return records;
}

const char kStation[] =
    "encode --pi 0x5A5A --ps 'V4L2 FM' --rt 'From the radio driver' --groups 400 --output blocks";

TEST(CliV4l2, RecordsInTheKernelsOrderDecodeAsTheBlockRecordsDo) {
  const std::string blocks = zelrds(kStation).out;
  ASSERT_EQ(blocks.size(), 400u * 12);
  struct Case {
    const char *name;
    std::string records;
    bool copy_number;
    const char *input;
  };
  const std::string rated = rate_some(blocks);
  const Case cases[] = {
      {"clean, detected", blocks, false, "auto"},
      {"clean, named", blocks, false, "v4l2"},
      {"deprecated copy of the number", blocks, true, "auto"},
      {"corrected and error flags", rated, false, "auto"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Result want = zelrds("decode --input blocks", c.records);
    const Result got =
        zelrds(std::string("decode --input ") + c.input, to_v4l2(c.records, c.copy_number));
    ASSERT_EQ(want.status, 0) << want.err;
    EXPECT_EQ(got.status, 0) << got.err;
    EXPECT_EQ(got.out, want.out);
    EXPECT_EQ(values_of(lines(got.out), "ps", "ps"), std::set<std::string>{"V4L2 FM "});
    // The report counts the blocks by error level: the flags' mapping.
    const Result got_summary = zelrds(std::string("decode --output summary --input ") + c.input,
                                      to_v4l2(c.records, c.copy_number));
    EXPECT_EQ(got_summary.out, zelrds("decode --output summary --input blocks", c.records).out);
  }
  // Blocks the driver marks invalid carry nothing: the group loses one.
  std::string with_invalid = to_v4l2(blocks, false);
  with_invalid[3 * 5 + 2] = 0x07;
  const Result lost = zelrds("decode --input v4l2 --output summary", with_invalid);
  EXPECT_EQ(lost.status, 0) << lost.err;
  EXPECT_NE(lost.out.find("1599 received"), std::string::npos) << lost.out;
}

TEST(CliV4l2, AGuessThatFramesNoGroupsPrintsNothingAndAsksForTheFormat) {
  const std::string v4l2 = to_v4l2(zelrds(kStation).out, false);
  std::string junk(600, '\0');
  for (std::size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<char>((i * 7919u) >> 3);
  struct Case {
    const char *name;
    std::string input;
  };
  const Case cases[] = {
      {"binary junk", junk},
      // The start of a V4L2 stream one byte off: neither form frames it.
      {"V4L2 records cut one byte in", v4l2.substr(1)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Result r = zelrds("decode", c.input);
    EXPECT_EQ(r.status, 65);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(
        r.err.find(
            "neither a hex log, block records, bits nor a WAV or FLAC file (nor V4L2 records"),
        std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("--input"), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace zel::test::cli
