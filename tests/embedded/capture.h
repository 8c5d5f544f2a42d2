/* The real capture the device test decodes, as block records (generated at
 * build time by capture_to_c.py). */
#ifndef ZELRDS_CAPTURE_H
#define ZELRDS_CAPTURE_H

#include <stdint.h>

extern const uint8_t capture_records[];
extern const uint32_t capture_bytes;
extern const uint32_t capture_groups; /* lines of the log */

#endif
