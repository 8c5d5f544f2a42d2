// The tables that give TMC messages words: a location table in the
// exchange format of the national TMC Location Code Lists (the .DAT files
// of a folder: NAMES, POINTS, ROADS, SEGMENTS, ADMINISTRATIVEAREA,
// OTHERAREAS), and an event list of our own simple format (README).
#ifndef ZELRDS_TOOLS_TMC_TABLES_H
#define ZELRDS_TOOLS_TMC_TABLES_H

#include <cstdint>
#include <map>
#include <string>
#include <utility>

namespace zel::tool {

struct TmcLocation {
  std::string name;       // the location's first name (a junction, an area, a road's start)
  std::string second;     // its second name, when it has one (a road's or segment's end)
  std::string road;       // road number ("A9"), of the location or of its road
  std::string road_name;  // road name
};

struct TmcEventInfo {
  std::string text;
  char urgency = 0;  // default urgency: 'N' normal, 'U' urgent, 'X' extremely urgent; 0 unknown
  uint8_t directionality = 0;  // 1 one direction, 2 both; 0 unknown
};

class TmcTables {
 public:
  // Reads every location table of the folder; false with a message when
  // the folder holds none or a file is malformed.
  bool load_locations(const std::string &dir, std::string *error);
  // Reads an event list; false with a message naming the bad line.
  bool load_events(const std::string &file, std::string *error);
  // The location in table ltn (0: the first table that has the code).
  const TmcLocation *location(unsigned ltn, uint16_t code) const;
  const TmcEventInfo *event(uint16_t code) const;
  bool empty() const { return locations_.empty() && events_.empty(); }

 private:
  std::map<std::pair<unsigned, uint16_t>, TmcLocation> locations_;  // (table, code)
  std::map<uint16_t, TmcEventInfo> events_;
};

}  // namespace zel::tool

#endif  // ZELRDS_TOOLS_TMC_TABLES_H
