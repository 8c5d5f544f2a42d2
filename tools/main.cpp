// zelrds: decodes RDS group logs, encodes stations, shows a demo.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>

#include "cli.h"
#include "encode_cmd.h"
#include "live/live_loop.h"
#include "zel_rds.h"

namespace {

const char kExitStatuses[] =
    "Exit status: 0 success, 64 usage error, 65 bad input data (bad lines, values out of\n"
    "range), 66 an input file cannot be opened or read, 74 the output cannot be written.";

std::string version_text() {
  const uint32_t v = ZEL_RdsVersion();
  char buf[64];
  std::snprintf(buf, sizeof buf, "zelrds %u.%u.%u", v >> 16, (v >> 8) & 0xFF, v & 0xFF);
  return buf;
}

struct DecodeArgs {
  std::string events = "all";
  std::string input = "auto";
  std::string output = "jsonl";
};

void add_decode(CLI::App &app, zelcli::DecodeOptions &o, DecodeArgs &a) {
  CLI::App *cmd = app.add_subcommand("decode", "Decode an RDS group log or a block record stream");
  cmd->add_option("FILE", o.files, "Input files; none or - reads standard input");
  cmd->add_option("--input", a.input,
                  "Input format: hex (one group per line, four hex blocks, ---- for a block not\n"
                  "received; blank lines, #, % and <header> lines skipped), blocks (3-byte block\n"
                  "records: status, MSB, LSB), or auto (default: by the first bytes)")
      ->check(CLI::IsMember({"auto", "hex", "blocks"}));
  cmd->add_option("--output", a.output, "Output: jsonl (default, one JSON object per event) or summary")
      ->check(CLI::IsMember({"jsonl", "summary"}));
  cmd->add_flag("--raw", o.raw,
                "Every event the library raises, unfiltered (by default texts count only once\n"
                "received again unchanged, and repeated values are printed once)");
  cmd->add_flag("--rbds", o.rbds, "RBDS programme type names and call signs (North America)");
  cmd->add_option("--events", a.events,
                  "Events to decode and print, comma-separated: pi, pty, tp_ta, di, ms, af_list, ps,\n"
                  "ptyn, radiotext, pin, clock_time, oda, tdc, ews, slc, code_table, eon, oda_tmc,\n"
                  "rtplus, or all (default)");
  cmd->add_flag("--strict", o.strict, "Stop at the first bad line (exit status 65)");
  cmd->add_option("--chunk", o.chunk, "Bytes passed to the decoder per call, a multiple of 3 (default 48)")
      ->check(CLI::Range(3, 65535));
  cmd->add_option("--error-level", o.error_level, "Error level 0..3 given to every received block (default 0)")
      ->check(CLI::Range(0, 3));
  cmd->footer(std::string("Examples:\n"
                          "  zelrds decode station.hex\n"
                          "  zelrds decode --output summary --rbds us_station.spy\n"
                          "  zelrds encode --pi 0x1234 --ps 'RADIO 1' --rt Hello | zelrds decode --events ps,radiotext\n"
                          "  grep -v '^<' log.spy | zelrds decode --strict -\n\n") +
              kExitStatuses);
}

}  // namespace

int main(int argc, char **argv) {
  CLI::App app{"zelrds: RDS/RBDS decoder and encoder (IEC 62106)", "zelrds"};
  app.require_subcommand(1);
  app.set_version_flag("--version", version_text());
  app.footer(std::string("Commands: decode, encode, demo; 'zelrds COMMAND --help' for each.\n\n") + kExitStatuses);

  zelcli::DecodeOptions dec;
  DecodeArgs dec_args;
  add_decode(app, dec, dec_args);
  zelcli::EncodeOptions enc;
  zelcli::add_encode_command(app, enc);
  zelcli::LiveOptions live;
  {
    CLI::App *encode = app.get_subcommand("encode");
    zelcli::add_live_options(encode, live);
    encode->footer(encode->get_footer() + "\n\n" + zelcli::kLiveHelp);
  }
  zelcli::DemoOptions demo;
  zelcli::add_demo_command(app, demo);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError &e) {
    const int code = app.exit(e);
    return code == 0 ? zelcli::kExitOk : zelcli::kExitUsage;
  }

  if (app.got_subcommand("decode")) {
    if (dec.chunk % ZEL_RDS_RECORD_BYTES != 0) {
      zelcli::error_message("--chunk must be a multiple of 3 (whole block records), got " + std::to_string(dec.chunk));
      return zelcli::kExitUsage;
    }
    dec.input = dec_args.input == "hex"      ? zelcli::InputFormat::kHex
                : dec_args.input == "blocks" ? zelcli::InputFormat::kBlocks
                                             : zelcli::InputFormat::kAuto;
    dec.output = dec_args.output == "summary" ? zelcli::OutputFormat::kSummary : zelcli::OutputFormat::kJsonl;
    std::string error;
    if (!zelcli::parse_event_list(dec_args.events, &dec.mask, &dec.selected, &error)) {
      zelcli::error_message("--events: " + error);
      return zelcli::kExitUsage;
    }
    return zelcli::run_decode(dec);
  }
  if (app.got_subcommand("encode")) {
    if (live.live || live.realtime || !live.control.empty() || !live.uecp.empty()) return zelcli::run_live(enc, live);
    return zelcli::run_encode(enc);
  }
  if (app.got_subcommand("demo")) return zelcli::run_demo(demo);
  return zelcli::kExitUsage;
}
