// Station files: one JSON object whose keys are the settings' names
// ("pi", "ps", "rt", "ps_scroll", ...), read into a Station.
#ifndef ZELRDS_TOOLS_ENCODE_STATION_FILE_H
#define ZELRDS_TOOLS_ENCODE_STATION_FILE_H

#include <string>

#include "encode/settings.h"

namespace zel::tool {

enum class FileResult { kOk, kUnreadable, kBad };

// Applies the file's settings to st; on failure *error names the file and
// the key.
// With a note, texts are fitted as apply_setting fits them, and the note
// says what was changed.
FileResult read_station_file(const std::string &path, Station &st, std::string *error,
                             std::string *note = nullptr);
// The same from the file's text; path names it in the messages.
FileResult read_station_json(const std::string &text, const std::string &path, Station &st,
                             std::string *error, std::string *note = nullptr);

}  // namespace zel::tool

#endif  // ZELRDS_TOOLS_ENCODE_STATION_FILE_H
