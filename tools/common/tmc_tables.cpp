#include "common/tmc_tables.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/charset.h"

namespace zel::tool {
namespace {

namespace fs = std::filesystem;
using Row = std::map<std::string, std::string>;

std::vector<std::string> split(const std::string &line, char sep) {
  std::vector<std::string> out;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, sep)) out.push_back(field);
  if (!line.empty() && line.back() == sep) out.emplace_back();
  return out;
}

// The lists are published in ISO 8859-1 or in UTF-8: text that is not
// valid UTF-8 is read as ISO 8859-1.
std::string to_utf8(const std::string &s) {
  try {
    (void)nlohmann::json(s).dump();
    return s;
  } catch (const nlohmann::json::exception &) {
    std::string out;
    for (unsigned char c : s) append_utf8(out, c);
    return out;
  }
}

std::string upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

// The rows of one .DAT file of the folder, named in any case; the first
// line names the columns. Returns false when the file is absent.
bool read_dat(const std::string &dir, const std::string &name, std::vector<Row> *rows,
              std::string *error) {
  std::error_code ec;
  for (const fs::directory_entry &entry : fs::directory_iterator(dir, ec)) {
    if (upper(entry.path().filename().string()) != name) continue;
    std::ifstream in(entry.path());
    std::string line;
    if (!std::getline(in, line)) {
      *error = entry.path().string() + ": empty";
      return false;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A byte-order mark may open the file.
    if (line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    const std::vector<std::string> columns = split(upper(line), ';');
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty()) continue;
      const std::vector<std::string> fields = split(line, ';');
      Row row;
      for (std::size_t i = 0; i < columns.size() && i < fields.size(); ++i)
        row[columns[i]] = to_utf8(fields[i]);
      rows->push_back(std::move(row));
    }
    return true;
  }
  return false;
}

long number(const Row &row, const char *column) {
  const auto it = row.find(column);
  if (it == row.end() || it->second.empty()) return -1;
  try {
    return std::stol(it->second);
  } catch (const std::exception &) { return -1; }
}

std::string text(const Row &row, const char *column) {
  const auto it = row.find(column);
  return it == row.end() ? std::string() : it->second;
}

}  // namespace

bool TmcTables::load_locations(const std::string &dir, std::string *error) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    *error = dir + ": not a folder";
    return false;
  }
  std::vector<Row> names;
  if (!read_dat(dir, "NAMES.DAT", &names, error)) {
    if (error->empty())
      *error = dir + ": no NAMES.DAT (a TMC location table in its exchange format)";
    return false;
  }
  // Names by country and name ID; the first language given wins.
  std::map<std::pair<long, long>, std::string> name_of;
  for (const Row &r : names)
    name_of.emplace(std::make_pair(number(r, "CID"), number(r, "NID")), text(r, "NAME"));
  auto name = [&](const Row &r, const char *column) {
    const auto it = name_of.find({number(r, "CID"), number(r, column)});
    return it == name_of.end() ? std::string() : it->second;
  };
  std::map<std::pair<unsigned, uint16_t>, std::string> road_number;
  std::size_t before = locations_.size();
  for (const char *file :
       {"ROADS.DAT", "SEGMENTS.DAT", "POINTS.DAT", "ADMINISTRATIVEAREA.DAT", "OTHERAREAS.DAT"}) {
    std::vector<Row> rows;
    error->clear();
    if (!read_dat(dir, file, &rows, error) && !error->empty()) return false;
    for (const Row &r : rows) {
      const long table = number(r, "TABCD"), code = number(r, "LCD");
      if (table < 0 || code < 0 || code > 0xFFFF) continue;
      const auto key = std::make_pair(static_cast<unsigned>(table), static_cast<uint16_t>(code));
      TmcLocation loc;
      loc.name = r.count("NID") != 0 ? name(r, "NID") : name(r, "N1ID");
      loc.second = name(r, "N2ID");
      loc.road_name = name(r, "RNID");
      loc.road = text(r, "ROADNUMBER");
      if (loc.road.empty()) {
        const long roa = number(r, "ROA_LCD");
        const auto it = road_number.find({key.first, static_cast<uint16_t>(roa)});
        if (roa >= 0 && it != road_number.end()) loc.road = it->second;
      }
      if (!loc.road.empty()) road_number[key] = loc.road;
      locations_[key] = loc;
    }
  }
  if (locations_.size() == before) {
    *error = dir + ": no locations (POINTS.DAT, ROADS.DAT, ... with TABCD and LCD columns)";
    return false;
  }
  return true;
}

bool TmcTables::load_events(const std::string &file, std::string *error) {
  std::ifstream in(file);
  if (!in) {
    *error = file + ": cannot be read";
    return false;
  }
  std::string line;
  for (unsigned n = 1; std::getline(in, line); ++n) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> f = split(line, ';');
    long code = -1;
    try {
      code = std::stol(f[0]);
    } catch (const std::exception &) {}
    const bool urgency_ok =
        f.size() < 3 || f[2].empty() ||
        (f[2].size() == 1 && std::string("NUX").find(f[2][0]) != std::string::npos);
    const bool dir_ok = f.size() < 4 || f[3].empty() || f[3] == "1" || f[3] == "2";
    if (code < 1 || code > 2047 || f.size() < 2 || f.size() > 4 || !urgency_ok || !dir_ok) {
      *error =
          file + ":" + std::to_string(n) + ": not CODE;TEXT[;N|U|X[;1|2]] with a code of 1..2047";
      return false;
    }
    TmcEventInfo info;
    info.text = to_utf8(f[1]);
    if (f.size() >= 3 && !f[2].empty()) info.urgency = f[2][0];
    if (f.size() >= 4 && !f[3].empty()) info.directionality = static_cast<uint8_t>(f[3][0] - '0');
    events_[static_cast<uint16_t>(code)] = info;
  }
  return true;
}

const TmcLocation *TmcTables::location(unsigned ltn, uint16_t code) const {
  if (ltn != 0) {
    const auto it = locations_.find({ltn, code});
    return it == locations_.end() ? nullptr : &it->second;
  }
  for (const auto &kv : locations_) {
    if (kv.first.second == code) return &kv.second;
  }
  return nullptr;
}

const TmcEventInfo *TmcTables::event(uint16_t code) const {
  const auto it = events_.find(code);
  return it == events_.end() ? nullptr : &it->second;
}

}  // namespace zel::tool
