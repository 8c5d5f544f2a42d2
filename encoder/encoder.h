// Internal interface of the RDS encoder: the schedule, the group builder, its
// writer tables and every block writer, exported under their own names (C
// linkage). Declared in the installed zel_rds_internal.h, so that every
// exported name has its declaration in an installed header; the encoder's
// sources and tests include it as here.
#ifndef ZEL_RDS_ENCODER_H
#define ZEL_RDS_ENCODER_H

#include "zel_rds_internal.h"

#endif  // ZEL_RDS_ENCODER_H
