// The RT+ items of a tags event as text: each tag that names a known
// content type and points into the RadioText, with the characters it marks.
#ifndef ZELRDS_TOOLS_RTPLUS_ITEMS_H
#define ZELRDS_TOOLS_RTPLUS_ITEMS_H

#include <string>

#include "common/charset.h"
#include "common/events.h"
#include "common/rds_info.h"

namespace zel::tool {

// fn(content type name, text) for each item, in the tags' order.
template <typename Fn>
void for_each_rtplus_item(const zel_rds_rtp &r, const EventContext &ctx, Fn &&fn) {
  for (unsigned i = 0; i < r.tag_count && i < ZEL_RDS_RTP_TAGS; ++i) {
    const zel_rds_rtp_tag &t = r.tags[i];
    const char *name = rtplus_type_name(t.content_type);
    if (name == nullptr || t.content_type == 0 || t.start >= ZEL_RDS_RT_LEN) continue;
    // The length marker counts the characters after the first.
    unsigned n = t.length + 1u;
    if (t.start + n > ZEL_RDS_RT_LEN) n = ZEL_RDS_RT_LEN - t.start;
    fn(name, rds_text(ctx.rt_text + t.start, n, ctx.code_table));
  }
}

}  // namespace zel::tool

#endif  // ZELRDS_TOOLS_RTPLUS_ITEMS_H
