#include "encode/station_file.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include <sys/stat.h>

namespace zel::tool {
namespace {

std::string scalar(const nlohmann::json &v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
  return v.dump();
}

std::string list(const nlohmann::json &v) {
  if (!v.is_array()) return scalar(v);
  std::string s;
  for (const auto &e : v) s += (s.empty() ? "" : ",") + scalar(e);
  return s;
}

}  // namespace

FileResult read_station_file(const std::string &path, Station &st, std::string *error,
                             std::string *note) {
  struct stat sb;
  if (::stat(path.c_str(), &sb) == 0 && S_ISDIR(sb.st_mode)) {
    *error = "cannot read '" + path + "': Is a directory";
    return FileResult::kUnreadable;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read '" + path + "': " + std::strerror(errno);
    return FileResult::kUnreadable;
  }
  std::stringstream text;
  text << in.rdbuf();
  if (in.bad()) {
    *error = "cannot read '" + path + "'";
    return FileResult::kUnreadable;
  }
  return read_station_json(text.str(), path, st, error, note);
}

FileResult read_station_json(const std::string &text, const std::string &path, Station &st,
                             std::string *error, std::string *note) {
  const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded()) {
    *error = path + ": not JSON";
    return FileResult::kBad;
  }
  if (!j.is_object()) {
    *error = path + ": a station file holds one JSON object";
    return FileResult::kBad;
  }
  for (auto it = j.begin(); it != j.end(); ++it) {
    std::string key = it.key();
    for (char &c : key) c = c == '-' ? '_' : c;
    const nlohmann::json &v = it.value();
    const std::string shown = path + ": " + it.key();
    const Setting *s = find_setting(key);
    if (s == nullptr) {
      *error = path + ": unknown setting '" + it.key() + "'";
      return FileResult::kBad;
    }
    std::string err;
    if (s->kind == SettingKind::kFlag && !v.is_boolean()) {
      err = shown + " must be true or false";
    } else if (s->kind == SettingKind::kHex16 && v.is_number_integer()) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "0x%lX", static_cast<unsigned long>(v.get<long>()));
      err = apply_setting(st, key, v.get<long>() < 0 ? v.dump() : buf, shown);
    } else if (s->kind == SettingKind::kScroll && v.is_object()) {
      const std::string step = v.contains("step") ? scalar(v["step"]) : "";
      err = apply_setting(st, key, v.contains("delay") ? step + "," + scalar(v["delay"]) : step,
                          shown);
    } else if (v.is_object()) {
      err = shown + " cannot be an object";
    } else if (s->kind == SettingKind::kRtItem) {
      clear_setting(st, key);
      const nlohmann::json items = v.is_array() ? v : nlohmann::json::array({v});
      for (const auto &item : items) {
        std::string value = scalar(item);
        if (item.is_object()) {
          value = item.value("text", std::string());
          if (item.contains("rtplus")) value += "=" + scalar(item["rtplus"]);
        }
        err = apply_setting(st, key, value, shown, note);
        if (!err.empty()) break;
      }
    } else {
      err = apply_setting(st, key, list(v), shown, note);
    }
    if (!err.empty()) {
      *error = err;
      return FileResult::kBad;
    }
  }
  return FileResult::kOk;
}

}  // namespace zel::tool
