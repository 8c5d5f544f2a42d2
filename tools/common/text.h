// Text from the user or the input shown in messages: control characters
// and bytes that are not UTF-8 are written as \xHH, so that a message never
// moves the cursor, rings the bell or is cut at a 0 byte.
#ifndef ZELRDS_TOOLS_TEXT_H
#define ZELRDS_TOOLS_TEXT_H

#include <string>

namespace zel::tool {

std::string printable(const std::string &s);

}  // namespace zel::tool

#endif  // ZELRDS_TOOLS_TEXT_H
