// Internal interface of the RDS decoder: every reader and helper, exported
// under its own name (C linkage). Declared in the installed
// zel_rds_internal.h, so that every exported name has its declaration in an
// installed header; the decoder's sources and tests include it as here.
#ifndef ZEL_RDS_DECODER_H
#define ZEL_RDS_DECODER_H

#include "zel_rds_internal.h"

#endif  // ZEL_RDS_DECODER_H
