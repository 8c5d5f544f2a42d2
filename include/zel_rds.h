/*
 * zelrds: an RDS/RBDS decoder and encoder for FM receivers and transmitters
 * (IEC 62106, EN 50067; RBDS as NRSC-4).
 *
 * Conventions of this interface:
 *  1. Plain C99 types from <stdint.h>; flags and booleans are uint8_t (0 or 1).
 *  2. Each half keeps all of its state in one static, exported control block:
 *     `zel_rds_cb` (decoder) and `zel_rdse_cb` (encoder). Nothing is
 *     allocated, nothing blocks, nothing is printed.
 *  3. The host serialises every call into one half; there are no threads,
 *     locks or atomics. Callbacks run synchronously on the caller's thread.
 *  4. Results are small unsigned status codes (ZEL_RDS_*, ZEL_RDSE_*).
 *  5. An event payload is valid only for the duration of the callback; copy
 *     what you keep.
 *  6. Blocks are most significant byte first in both streams; numbers inside
 *     records are in the host's byte order.
 *  7. Texts are fixed-width byte arrays holding the characters as received
 *     or as given, in the RDS character set: no translation is done here.
 *  8. Pointers that may be null are named so; every other pointer argument is
 *     REQUIRED to be valid for the stated number of bytes.
 */
#ifndef ZEL_RDS_H
#define ZEL_RDS_H

#include <stddef.h>
#include <stdint.h>

/* Export control: ZEL_RDS_SHARED_LIBRARY is defined for shared builds and
 * their users, ZEL_RDS_BUILDING while the library itself is compiled. */
#if defined(ZEL_RDS_SHARED_LIBRARY) && defined(ZEL_RDS_BUILDING)
#if defined(_WIN32)
#define ZEL_RDS_EXPORT __declspec(dllexport)
#else
#define ZEL_RDS_EXPORT __attribute__((visibility("default")))
#endif
#elif defined(ZEL_RDS_SHARED_LIBRARY) && defined(_WIN32)
#define ZEL_RDS_EXPORT __declspec(dllimport)
#else
#define ZEL_RDS_EXPORT
#endif

/* Unnamed unions keep the field names of records whose bytes mean different
 * things per sub-type; C99 and ISO C++ lack them, GCC and Clang accept them
 * under __extension__. */
#if defined(__GNUC__)
#define ZEL_RDS_ANON __extension__
#else
#define ZEL_RDS_ANON
#endif

#define ZEL_RDS_VERSION_MAJOR 0
#define ZEL_RDS_VERSION_MINOR 2
#define ZEL_RDS_VERSION_PATCH 0

#ifdef __cplusplus
extern "C" {
#endif

/* Run-time version: major << 16 | minor << 8 | patch. */
ZEL_RDS_EXPORT uint32_t ZEL_RdsVersion(void);

/* ======================================================================== */
/* Decoder                                                                  */
/* ======================================================================== */

/* Status codes of the decoder entry points. */
#define ZEL_RDS_OK 0u            /* done */
#define ZEL_RDS_REFUSED 1u       /* registration refused */
#define ZEL_RDS_CALL_REFUSED 4u  /* wrong app_id, suspended, or re-entered */

/* The event table: every event of the decoder in one place. Each row is
 *   X(number, NAME, short_name, mask bit, payload record)
 * NAME gives ZEL_RDS_EVT_<NAME> (the first argument of the callback) and
 * ZEL_RDS_MASK_<NAME> (its bit in evt_mask of the registration); short_name
 * is the event's name in text output; the payload record is what the
 * callback's payload points to. A mask bit of 0 means the event has no bit
 * and is always delivered (events 0 and 16); bits 18..31 enable nothing.
 * Numbers never change: an event added takes the next number.
 *   0 REGISTER    payload: the status of the registration, 0 or 1
 *   1, 3, 4, 5    the control-block members pi, tp_ta, di, ms
 *   6 AF          the member af;  10 PIN the member pin;  11 CT the member ct
 *   16 CODE_TABLE the member code_table;  19 RTPLUS the member rtp
 *   18 ODA_TMC    RDS-TMC announced by AID 0xCD46 or 0x4B02 (below) */
#define ZEL_RDS_EVENT_TABLE(X)                                   \
  X(0, REGISTER, register, 0x00000u, uint8_t)                   \
  X(1, PI, pi, 0x00001u, uint16_t)                              \
  X(2, PTY, pty, 0x00002u, zel_rds_pty_evt)                     \
  X(3, TP_TA, tp_ta, 0x00004u, uint8_t)                         \
  X(4, DI, di, 0x00008u, uint8_t)                               \
  X(5, MS, ms, 0x00010u, uint8_t)                               \
  X(6, AF, af_list, 0x00020u, zel_rds_af_list)                  \
  X(7, PS, ps, 0x00040u, zel_rds_name_evt)                      \
  X(8, PTYN, ptyn, 0x00080u, zel_rds_name_evt)                  \
  X(9, RT, radiotext, 0x00100u, zel_rds_rt_evt)                 \
  X(10, PIN, pin, 0x00200u, zel_rds_pin)                        \
  X(11, CT, clock_time, 0x00400u, zel_rds_ct)                   \
  X(12, ODA, oda, 0x00800u, zel_rds_oda_evt)                    \
  X(13, TDC, tdc, 0x01000u, zel_rds_tdc_evt)                    \
  X(14, EWS, ews, 0x02000u, zel_rds_seg_data)                   \
  X(15, SLC, slc, 0x04000u, zel_rds_slc_evt)                    \
  X(16, CODE_TABLE, code_table, 0x00000u, uint8_t)              \
  X(17, EON, eon, 0x08000u, zel_rds_eon_evt)                    \
  X(18, ODA_TMC, oda_tmc, 0x10000u, zel_rds_oda_evt)            \
  X(19, RTPLUS, rtplus, 0x20000u, zel_rds_rtp)

#define ZEL_RDS_X_EVT_NUMBER(num, NAME, name, mask, rec) ZEL_RDS_EVT_##NAME = num,
#define ZEL_RDS_X_EVT_MASK(num, NAME, name, mask, rec) ZEL_RDS_MASK_##NAME = mask,
#define ZEL_RDS_X_EVT_MASK_OR(num, NAME, name, mask, rec) | mask
#define ZEL_RDS_X_EVT_ONE(num, NAME, name, mask, rec) + 1

/* Event numbers. */
enum { ZEL_RDS_EVENT_TABLE(ZEL_RDS_X_EVT_NUMBER)
       ZEL_RDS_EVT_COUNT = 0 ZEL_RDS_EVENT_TABLE(ZEL_RDS_X_EVT_ONE) };
/* Event mask bits; ZEL_RDS_MASK_REGISTER and ZEL_RDS_MASK_CODE_TABLE are 0. */
enum { ZEL_RDS_EVENT_TABLE(ZEL_RDS_X_EVT_MASK)
       ZEL_RDS_MASK_ALL = 0 ZEL_RDS_EVENT_TABLE(ZEL_RDS_X_EVT_MASK_OR) };

/* Earlier names of event 18, kept for hosts that use them. */
#define ZEL_RDS_EVT_ODA_DAB ZEL_RDS_EVT_ODA_TMC
#define ZEL_RDS_MASK_ODA_DAB ZEL_RDS_MASK_ODA_TMC

/* Application identifiers (AIDs) of open data applications the decoder
 * and the encoder know by name (RDS Forum ODA list). */
#define ZEL_RDS_AID_RTPLUS 0x4BD7u   /* RadioText Plus */
#define ZEL_RDS_AID_TMC 0xCD46u      /* RDS-TMC, ALERT-C: event 18 */
#define ZEL_RDS_AID_TMC_ALT 0x4B02u  /* RDS-TMC under its second AID: event 18 */

/* Block identities of the status byte of a block record (bits 7..4). */
#define ZEL_RDS_BLK_A 0x00u
#define ZEL_RDS_BLK_B 0x10u
#define ZEL_RDS_BLK_C 0x20u
#define ZEL_RDS_BLK_D 0x30u
#define ZEL_RDS_BLK_CP 0x40u /* C' */
#define ZEL_RDS_BLK_ID_MASK 0xF0u
#define ZEL_RDS_ERR_SHIFT 2u /* error level 0..3 in bits 3..2 */
#define ZEL_RDS_ERR_MASK 0x0Cu
#define ZEL_RDS_RECORD_BYTES 3u
#define ZEL_RDS_GROUP_BYTES 12u

/* Capacities. */
#define ZEL_RDS_AF_MAX 25u
#define ZEL_RDS_RT_LEN 64u
#define ZEL_RDS_ODA_ENTRIES 10u
#define ZEL_RDS_RTP_TAGS 6u
#define ZEL_RDS_PART_BYTES 24u

/* The application callback: event number, payload, the registered app_id
 * (for event 0: the app_id given to ZEL_FmRDSRegister). */
typedef void (*zel_rds_cback)(uint8_t event, void *payload, uint8_t app_id);

/* Programme item number (event 10). */
typedef struct zel_rds_pin {
  uint8_t day;    /* 0..31 as sent */
  uint8_t hour;   /* 0..23 */
  uint8_t minute; /* 0..59 */
} zel_rds_pin;

/* Clock time (event 11). */
typedef struct zel_rds_ct {
  uint32_t mjd;        /* modified Julian day, 17 bits */
  uint8_t hour;        /* UTC, as sent */
  uint8_t minute;      /* as sent */
  uint8_t offset_sign; /* 0 +, 1 - */
  uint8_t offset;      /* local offset in half hours, 0..31 */
} zel_rds_ct;

/* An alternative frequency list (event 6; also the list of another network).
 * Entries 0..count-1 are valid, never two with the same freq, count <= 25.
 * FM entries are in 10 kHz (8760 = 87.6 MHz), LF/MF entries in kHz.
 * A code of 224..250 offered as a frequency (the second code of a method-A
 * pair, or the alternative of an ascending method-B pair) is never listed;
 * a 250 there marks the next code as LF/MF, as it does in first place.
 * Nor is a tuned code of 224..250 sent with a method-B count.
 * A list of two or three codes, which goes round in two pairs, is judged
 * (method A or B) when its count pair comes again, so that it is decoded. */
typedef struct zel_rds_af_list {
  uint16_t num_af;     /* list length for the application */
  uint8_t band[25];    /* 1 FM, 2 LF, 3 MF; 0 in an empty slot */
  uint8_t rsvd0;
  uint16_t freq[25];
  uint8_t method;      /* 0 none yet, 1 method A, 2 method B */
  uint8_t rsvd1;
  uint16_t tuned_code; /* method B: AF code of the tuned frequency */
  uint16_t expected;   /* entries the list is to reach; 255 not announced */
  uint16_t sample_len; /* codes held in sample: 0, 2 or 4 */
  uint8_t reported;    /* 1 once the current list has been reported */
  uint8_t mismatch;    /* consecutive verdicts disagreeing with method */
  uint8_t sample[4];   /* two most recent code pairs, older first */
  uint8_t count;       /* entries held, 0..25 */
  uint8_t lfmf_next;   /* 1: next frequency code is LF/MF */
  uint8_t report_due;  /* 1: report the list at the next reporting step */
  uint8_t rsvd2;
} zel_rds_af_list;

/* One entry of the open data application registry. */
typedef struct zel_rds_oda_entry {
  uint16_t aid; /* 0 = none */
  uint8_t grp;  /* group type code; 0 = free entry */
} zel_rds_oda_entry;

/* One RadioText Plus tag. */
typedef struct zel_rds_rtp_tag {
  uint8_t content_type; /* 1..63; 0 in an empty place */
  uint8_t start;        /* index into the RadioText, 0..63 */
  uint8_t length;       /* length marker as sent */
} zel_rds_rtp_tag;

/* RadioText Plus items (event 19). */
typedef struct zel_rds_rtp {
  uint8_t running;
  uint8_t toggle;
  uint8_t tag_count; /* 0..6 */
  zel_rds_rtp_tag tags[6];
} zel_rds_rtp;

/* Event 2. */
typedef struct zel_rds_pty_evt {
  uint8_t pty;             /* 0..31 */
  const char *p_pty_name;  /* 8 characters and a 0 byte */
} zel_rds_pty_evt;

/* Events 7 and 8. */
typedef struct zel_rds_name_evt {
  const uint8_t *p_text; /* 8 characters and a 0 byte, in the control block */
} zel_rds_name_evt;

/* Event 9. */
typedef struct zel_rds_rt_evt {
  const uint8_t *p_text; /* 64 characters and a 0 byte, in the control block */
  uint8_t grp_type;      /* 0x2A or 0x2B */
  uint8_t complete;      /* 1 when every part has arrived */
} zel_rds_rt_evt;

/* Event 15. Variant 0 sets paging and ecc, every other variant sets data. */
typedef struct zel_rds_slc_evt {
  uint8_t variant; /* 0..7, 5 reported as 4 */
  uint8_t rsvd;
  ZEL_RDS_ANON union {
    ZEL_RDS_ANON struct {
      uint8_t paging; /* bits 11..8 of block C */
      uint8_t ecc;    /* bits 7..0 of block C */
    };
    uint16_t data; /* bits 11..0 of block C */
  };
} zel_rds_slc_evt;

/* Event 14, and the data part of zel_rds_oda_evt. */
typedef struct zel_rds_seg_data {
  uint8_t addr; /* bits 4..0 of block B */
  uint8_t rsvd;
  uint16_t blk_c;
  uint16_t blk_d;
} zel_rds_seg_data;

/* Events 12 and 18: an application group (data) or an announcement (msg). */
typedef struct zel_rds_oda_evt {
  uint16_t aid;
  uint8_t grp_type; /* application group type code, or 0x3A */
  uint8_t rsvd;
  ZEL_RDS_ANON union {
    zel_rds_seg_data data; /* application group; blk_c 0 for version B */
    uint16_t msg;          /* announcement: block C of the 3A group */
  };
} zel_rds_oda_evt;

/* Event 13. */
typedef struct zel_rds_tdc_evt {
  uint8_t chan;    /* bits 4..0 of block B */
  uint8_t len;     /* 4 for 5A, 2 for 5B */
  uint8_t data[4]; /* bytes in order of transmission */
} zel_rds_tdc_evt;

/* The first 80 bytes of a zel_rds_af_list, as event 17 sub-type 1 copies
 * them. */
typedef struct zel_rds_eon_af {
  uint16_t num_af;
  uint8_t band[25];
  uint8_t rsvd0;
  uint16_t freq[25];
  uint8_t method;
  uint8_t rsvd1;
} zel_rds_eon_af;

/* EON sub-types of event 17. */
#define ZEL_RDS_EON_PS 0u
#define ZEL_RDS_EON_AF 1u
#define ZEL_RDS_EON_MAPPED 2u
#define ZEL_RDS_EON_PIN 3u
#define ZEL_RDS_EON_PTY 4u
#define ZEL_RDS_EON_TA 5u
#define ZEL_RDS_EON_TP_TA 6u
#define ZEL_RDS_EON_LINK 7u

/* Event 17. Only the data of the sub-type is defined. */
typedef struct zel_rds_eon_evt {
  uint16_t pi_on;
  uint8_t sub_type;
  uint8_t rsvd;
  ZEL_RDS_ANON union {
    const uint8_t *p_ps;    /* 0: eon_ps, 8 characters and a 0 byte */
    zel_rds_eon_af af;      /* 1 */
    ZEL_RDS_ANON struct {   /* 2: in units of 100 kHz */
      uint16_t tuned_freq;
      uint16_t mapped_freq;
    };
    ZEL_RDS_ANON struct {   /* 3 */
      uint8_t day;
      uint8_t hour;
      uint8_t minute;
    };
    const char *p_pty_name; /* 4 */
    uint8_t ta;             /* 5 */
    uint8_t tp_ta;          /* 6: TP in bit 0, TA in bit 4 */
    ZEL_RDS_ANON struct {   /* 7 */
      uint8_t la;
      uint8_t eg;
      uint8_t ils;
      uint8_t lsn_hi;
      uint8_t lsn_lo;
    };
  };
} zel_rds_eon_evt;

/* The decoder control block. Members are named and ordered as the decoder
 * works with them; the host may read any of them, and may write `suspended`
 * to hold the decoder. */
typedef struct zel_rds_ctrl {
  uint32_t evt_mask;
  zel_rds_cback p_cback;   /* null when nothing is registered */
  uint8_t app_id;          /* 0 = registration free */
  uint8_t suspended;       /* nonzero: Reset and Decode refuse with 4 */
  uint8_t pty_names;       /* 0 RDS names, 1 RBDS names */
  uint8_t decode_status;
  uint8_t code_table;      /* 0, 1 or 2 */
  uint8_t confirm[6];      /* indexed by event number 1..5 */
  uint16_t pi;
  uint8_t pty;             /* 0..31; 32 = none since Reset */
  uint8_t tp_ta;           /* TP bit 0, TA bit 4; 255 = none since Reset */
  uint8_t di;
  uint8_t di_seg_mask;
  zel_rds_pin pin;
  zel_rds_ct ct;
  uint8_t rt_text[65];     /* 64 characters and a 0 byte */
  uint8_t rt_blk_err[32];
  uint8_t rt_ab;           /* 0 or 0x10 */
  uint32_t rt_seg_mask;
  uint8_t ptyn_mask;
  uint8_t ptyn_text[9];
  uint8_t ps_text[9];
  uint8_t ps_mask;
  uint8_t ps_grp;
  zel_rds_af_list af;
  uint8_t part_grp[24];    /* carry-over of an incomplete group */
  uint8_t part_len;
  uint8_t ms;              /* 1 speech, 2 music, 0 none */
  zel_rds_oda_entry oda_reg[10];
  uint8_t eon_ps[9];
  uint16_t eon_pi;
  uint16_t eon_ta_pi;
  zel_rds_af_list eon_af;
  uint8_t eon_ta_state;
  uint8_t eon_ta_count;
  zel_rds_rtp rtp;
  /* Re-entry guard: nonzero while a buffer is being decoded. A callback
   * that calls ZEL_FmRDSDecode or ZEL_FmRDSResetDecoder is refused with 4.
   * Init and Register keep it. */
  uint8_t busy;
} zel_rds_ctrl;

ZEL_RDS_EXPORT extern zel_rds_ctrl zel_rds_cb;

/* Programme type names, entry pty * 2 + set (0 RDS, 1 RBDS); each 8
 * characters and a 0 byte. */
ZEL_RDS_EXPORT extern const char *const zel_rds_pty_name_tbl[64];

/* Sets every byte of the control block to 0 (the re-entry guard excepted). */
ZEL_RDS_EXPORT void ZEL_FmRDSInitDecoder(void);

/* Registers the one application. Returns 0, or 1 when p_cback is null or
 * another app_id holds the registration. The callback receives event 0 with
 * the status (not when p_cback is null). Any nonzero pty_names is stored as
 * 1 (RBDS names). An app_id of 0 leaves the registration free. */
ZEL_RDS_EXPORT uint8_t ZEL_FmRDSRegister(uint8_t pty_names, uint32_t evt_mask,
                                         zel_rds_cback p_cback,
                                         uint8_t app_id);

/* Discards everything decoded; keeps the registration. Returns 0 or 4. */
ZEL_RDS_EXPORT uint8_t ZEL_FmRDSResetDecoder(uint8_t app_id);

/* Decodes len bytes of 3-byte block records {status, MSB, LSB}. Trailing
 * bytes that form no whole record are ignored; nothing beyond len is read.
 * data may be null (nothing is decoded). The decoder may rewrite the buffer.
 * Returns 0, or 4 when refused. */
ZEL_RDS_EXPORT uint8_t ZEL_FmRDSDecode(uint8_t app_id, uint8_t *data,
                                       uint16_t len);

/* ======================================================================== */
/* Encoder                                                                  */
/* ======================================================================== */

/* Results of the encoder entry points. */
#define ZEL_RDSE_OK 0u          /* stored, or cycle complete */
#define ZEL_RDSE_FULL 1u        /* buffer full */
#define ZEL_RDSE_DISABLED 2u    /* encoder not enabled */
#define ZEL_RDSE_UNKNOWN 3u     /* unknown value type, or group without writers */
#define ZEL_RDSE_RANGE 4u       /* value refused: outside the encoder's tables
                                   (PS text_len 0 or above 16, code table
                                   above 3); nothing changed */

/* Feature bits (ZEL_RdsEncSetFeatMask) and value types (ZEL_RdsEncSetValue)
 * share one numbering. */
#define ZEL_RDSE_VAL_PI 0x001u        /* uint16_t */
#define ZEL_RDSE_VAL_PTY 0x002u       /* uint32_t, low 8 bits kept */
#define ZEL_RDSE_VAL_TP 0x004u        /* uint8_t */
#define ZEL_RDSE_FEAT_PS 0x008u       /* value: zel_rdse_ps */
#define ZEL_RDSE_FEAT_AF 0x010u       /* value: zel_rdse_af */
#define ZEL_RDSE_FEAT_RT 0x020u       /* value: zel_rdse_rt */
#define ZEL_RDSE_FEAT_PTYN 0x040u     /* value: 8 characters */
#define ZEL_RDSE_FEAT_CT 0x080u       /* value: zel_rdse_ct */
#define ZEL_RDSE_FEAT_RTPLUS 0x100u   /* no value of its own */
#define ZEL_RDSE_FEAT_ODA 0x200u      /* value: uint8_t TA (bit 1) / MS (bit 0) */
#define ZEL_RDSE_VAL_TA_MS 0x200u
#define ZEL_RDSE_VAL_AUX 0x400u       /* uint8_t, carried by no group */
#define ZEL_RDSE_FEAT_CODE_TABLE 0x800u /* value: uint8_t 0..3 */
#define ZEL_RDSE_FEAT_KEPT 0x9F8u     /* bits kept by the feature mask */

#define ZEL_RDSE_MODE_CONTINUOUS 0u
#define ZEL_RDSE_MODE_CYCLE 1u

#define ZEL_RDSE_GROUP_BYTES 8u
#define ZEL_RDSE_SCHED_ENTRIES 6u
#define ZEL_RDSE_RT_ITEMS 4u
#define ZEL_RDSE_RTP_TAGS 4u
#define ZEL_RDSE_AF_MAX 25u

/* One schedule entry. Credits are signed: with all six entries scheduled
 * some normalised weights fall below the 100 a group costs, and a credit may
 * then run below 0 instead of wrapping (with five entries or fewer credits
 * never go below 0). The one-shot entry (clock time) loses 100 per group and
 * is due once its credit has run down to 0 or below; it is then sent and
 * reloaded with its weight. */
typedef struct zel_rdse_sched {
  int32_t credit;
  int32_t weight;
  uint8_t one_shot;
  uint8_t grp_code; /* group number in bits 7..4, version B in bit 3 */
  uint8_t flags;    /* bit 4 active, bit 0 selected in the last pass */
} zel_rdse_sched;

typedef struct zel_rdse_rtp_tag {
  uint8_t content_type;
  uint8_t start;
  uint8_t length; /* length marker as sent: characters after the first */
} zel_rdse_rtp_tag;

/* Programme service configuration. */
typedef struct zel_rdse_ps {
  uint8_t scroll_on;    /* nonzero lets the scroll delay count down */
  uint8_t scroll_delay; /* 0..15 replenish rounds */
  uint8_t scroll_step;  /* characters the window advances per scroll */
  uint8_t text_len;     /* 1..16, length of the circular text; refused
                           otherwise by ZEL_RdsEncSetValue. Through
                           ZEL_RdsEncEnable it is stored as given, and the
                           group writers read 0 as 8 and above 16 as 16. */
  uint8_t text[16];
} zel_rdse_ps;

/* Argument of ZEL_RdsEncEnable. */
typedef struct zel_rdse_enable {
  uint16_t rsvd; /* not read */
  uint16_t pi;
  uint32_t pty;  /* low 8 bits kept */
  zel_rdse_ps ps;
} zel_rdse_enable;

/* An AF list (value type 0x010): 10 kHz units. A count above 25 keeps the
 * first 25 frequencies. */
typedef struct zel_rdse_af {
  uint16_t freq[25];
  uint16_t count;
} zel_rdse_af;

/* One RadioText item. */
typedef struct zel_rdse_rt_item {
  const uint8_t *text; /* len characters; may be null only when len is 0 */
  uint16_t len;
  uint8_t rtp_type;    /* RT+ content type; 255 = no tag */
} zel_rdse_rt_item;

/* A RadioText (value type 0x020): up to four items joined by " - ". */
typedef struct zel_rdse_rt {
  zel_rdse_rt_item item[4];
  uint16_t count;
} zel_rdse_rt;

/* Clock time (value type 0x080). */
typedef struct zel_rdse_ct {
  uint32_t mjd;
  uint8_t hour;   /* 0..23 */
  uint8_t minute; /* 0..59 */
  uint8_t lto;    /* bit 5 sign (1 negative), bits 4..0 half hours */
  uint8_t spare;
} zel_rdse_ct;

/* The encoder control block. */
typedef struct zel_rdse_ctrl {
  zel_rdse_sched sched[6];
  uint8_t cur;
  uint16_t feat_mask;
  uint16_t pending;      /* 0xFF in continuous mode */
  uint8_t mode;
  uint8_t enabled;
  uint16_t pi;
  uint8_t pty;
  uint8_t blk_b_bits;
  uint8_t aux;
  uint8_t tp;
  uint8_t ta_ms;
  zel_rdse_ct ct;
  uint8_t code_table;
  zel_rdse_ps ps;        /* scroll_delay: reload bits 7..4, countdown 3..0 */
  uint8_t ps_seg;
  uint8_t ps_off;
  zel_rdse_rtp_tag rtp_tag[4];
  uint8_t rtp_cnt;
  uint8_t rtp_pos;
  uint32_t rtp_word[2];
  uint8_t rt_text[64];   /* CR-filled after the text */
  uint8_t rt_state;
  uint8_t rt_cycles;
  uint16_t af_cnt;
  uint16_t af[25];
  uint8_t af_pos;
  uint8_t ptyn_text[8];
  uint8_t ptyn_state;
} zel_rdse_ctrl;

ZEL_RDS_EXPORT extern zel_rdse_ctrl zel_rdse_cb;

/* Clears the control block and starts with the station settings. */
ZEL_RDS_EXPORT void ZEL_RdsEncEnable(const zel_rdse_enable *cfg);
/* Clears the control block. */
ZEL_RDS_EXPORT void ZEL_RdsEncDisable(void);
/* Chooses the features and rebuilds the schedule; ignored while disabled. */
ZEL_RDS_EXPORT void ZEL_RdsEncSetFeatMask(uint32_t feat_mask);
/* Sets one value. Returns 0, 3 (unknown type) or 4 (refused, nothing
 * changed: PS text_len 0 or above 16, code table above 3, or a null value).
 * Other values are stored as given; each group writer keeps a value to its
 * field's width when it packs it. */
ZEL_RDS_EXPORT uint8_t ZEL_RdsEncSetValue(uint32_t type, const void *value);
/* Writes up to *count groups of 8 bytes to out. mode 0 continuous, other
 * values cycle mode. Returns 0 (cycle complete; *count = groups written),
 * 1 (buffer full), 2 (not enabled) or 3. A cycle ends once PS, AF,
 * RadioText, PTY name and RT+ have each been sent once: clock time (0x080)
 * and the code-table designator (0x800) stay in `pending` but hold no cycle
 * open. A null out is a buffer of no groups; a null count returns 1 and
 * writes nothing. */
ZEL_RDS_EXPORT uint8_t ZEL_RdsEncode(uint8_t *count, uint8_t *out,
                                     uint8_t mode);
/* Writes the status byte of a decoder block record for block blk (0 A, 1 B,
 * 2 C, 3 D, 4 C') at out: blk << 4, error level 0. Turns encoder groups into
 * the decoder's input. */
ZEL_RDS_EXPORT void zel_rdse_add_blk_tag(uint8_t *out, uint8_t blk);

/* ======================================================================== */
/* Layout of every record that crosses the interface.                       */
/* ======================================================================== */

#if defined(__cplusplus)
#define ZEL_RDS_STATIC_ASSERT(c, m) static_assert(c, m)
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define ZEL_RDS_STATIC_ASSERT(c, m) _Static_assert(c, m)
#else
#define ZEL_RDS_CAT_(a, b) a##b
#define ZEL_RDS_CAT(a, b) ZEL_RDS_CAT_(a, b)
#define ZEL_RDS_STATIC_ASSERT(c, m) \
  typedef char ZEL_RDS_CAT(zel_rds_static_assert_, __LINE__)[(c) ? 1 : -1]
#endif

#define ZEL_RDS_PTR_ALIGNED(off) \
  (((off) + sizeof(void *) - 1) / sizeof(void *) * sizeof(void *))

ZEL_RDS_STATIC_ASSERT(sizeof(zel_rds_pin) == 3, "zel_rds_pin");
ZEL_RDS_STATIC_ASSERT(sizeof(zel_rds_ct) == 8 && offsetof(zel_rds_ct, hour) == 4 &&
                          offsetof(zel_rds_ct, offset) == 7,
                      "zel_rds_ct");
ZEL_RDS_STATIC_ASSERT(sizeof(zel_rds_af_list) == 96 &&
                          offsetof(zel_rds_af_list, band) == 2 &&
                          offsetof(zel_rds_af_list, freq) == 28 &&
                          offsetof(zel_rds_af_list, method) == 78 &&
                          offsetof(zel_rds_af_list, tuned_code) == 80 &&
                          offsetof(zel_rds_af_list, expected) == 82 &&
                          offsetof(zel_rds_af_list, sample_len) == 84 &&
                          offsetof(zel_rds_af_list, reported) == 86 &&
                          offsetof(zel_rds_af_list, mismatch) == 87 &&
                          offsetof(zel_rds_af_list, sample) == 88 &&
                          offsetof(zel_rds_af_list, count) == 92 &&
                          offsetof(zel_rds_af_list, lfmf_next) == 93 &&
                          offsetof(zel_rds_af_list, report_due) == 94,
                      "zel_rds_af_list");
ZEL_RDS_STATIC_ASSERT(sizeof(zel_rds_oda_entry) == 4 &&
                          offsetof(zel_rds_oda_entry, grp) == 2,
                      "zel_rds_oda_entry");
ZEL_RDS_STATIC_ASSERT(sizeof(zel_rds_rtp_tag) == 3, "zel_rds_rtp_tag");
ZEL_RDS_STATIC_ASSERT(sizeof(zel_rds_rtp) == 21 && offsetof(zel_rds_rtp, tags) == 3,
                      "zel_rds_rtp");
ZEL_RDS_STATIC_ASSERT(offsetof(zel_rds_pty_evt, p_pty_name) == sizeof(void *),
                      "zel_rds_pty_evt");
ZEL_RDS_STATIC_ASSERT(sizeof(zel_rds_name_evt) == sizeof(void *), "zel_rds_name_evt");
ZEL_RDS_STATIC_ASSERT(offsetof(zel_rds_rt_evt, grp_type) == sizeof(void *) &&
                          offsetof(zel_rds_rt_evt, complete) == sizeof(void *) + 1,
                      "zel_rds_rt_evt");
ZEL_RDS_STATIC_ASSERT(sizeof(zel_rds_slc_evt) == 4 &&
                          offsetof(zel_rds_slc_evt, paging) == 2 &&
                          offsetof(zel_rds_slc_evt, ecc) == 3 &&
                          offsetof(zel_rds_slc_evt, data) == 2,
                      "zel_rds_slc_evt");
ZEL_RDS_STATIC_ASSERT(sizeof(zel_rds_seg_data) == 6 &&
                          offsetof(zel_rds_seg_data, blk_c) == 2 &&
                          offsetof(zel_rds_seg_data, blk_d) == 4,
                      "zel_rds_seg_data");
ZEL_RDS_STATIC_ASSERT(sizeof(zel_rds_oda_evt) == 10 &&
                          offsetof(zel_rds_oda_evt, grp_type) == 2 &&
                          offsetof(zel_rds_oda_evt, data) == 4 &&
                          offsetof(zel_rds_oda_evt, msg) == 4,
                      "zel_rds_oda_evt");
ZEL_RDS_STATIC_ASSERT(sizeof(zel_rds_tdc_evt) == 6 && offsetof(zel_rds_tdc_evt, data) == 2,
                      "zel_rds_tdc_evt");
ZEL_RDS_STATIC_ASSERT(sizeof(zel_rds_eon_af) == 80 && offsetof(zel_rds_eon_af, freq) == 28 &&
                          offsetof(zel_rds_eon_af, method) == 78,
                      "zel_rds_eon_af");
ZEL_RDS_STATIC_ASSERT(offsetof(zel_rds_eon_evt, sub_type) == 2 &&
                          offsetof(zel_rds_eon_evt, p_ps) == ZEL_RDS_PTR_ALIGNED(4) &&
                          offsetof(zel_rds_eon_evt, af) == ZEL_RDS_PTR_ALIGNED(4) &&
                          offsetof(zel_rds_eon_evt, mapped_freq) ==
                              ZEL_RDS_PTR_ALIGNED(4) + 2 &&
                          offsetof(zel_rds_eon_evt, minute) == ZEL_RDS_PTR_ALIGNED(4) + 2 &&
                          offsetof(zel_rds_eon_evt, lsn_lo) == ZEL_RDS_PTR_ALIGNED(4) + 4 &&
                          sizeof(zel_rds_eon_evt) == ZEL_RDS_PTR_ALIGNED(4) + 80,
                      "zel_rds_eon_evt");
ZEL_RDS_STATIC_ASSERT(offsetof(zel_rds_ctrl, p_cback) == ZEL_RDS_PTR_ALIGNED(4) &&
                          offsetof(zel_rds_ctrl, app_id) ==
                              ZEL_RDS_PTR_ALIGNED(4) + sizeof(void *) &&
                          offsetof(zel_rds_ctrl, confirm) ==
                              offsetof(zel_rds_ctrl, app_id) + 5 &&
                          offsetof(zel_rds_ctrl, rt_text) + 65 ==
                              offsetof(zel_rds_ctrl, rt_blk_err) &&
                          offsetof(zel_rds_ctrl, af) % 2 == 0 &&
                          offsetof(zel_rds_ctrl, part_grp) ==
                              offsetof(zel_rds_ctrl, af) + 96 &&
                          offsetof(zel_rds_ctrl, rtp) + 21 == offsetof(zel_rds_ctrl, busy),
                      "zel_rds_ctrl");
ZEL_RDS_STATIC_ASSERT(sizeof(zel_rdse_sched) == 12 &&
                          offsetof(zel_rdse_sched, weight) == 4 &&
                          offsetof(zel_rdse_sched, one_shot) == 8 &&
                          offsetof(zel_rdse_sched, grp_code) == 9 &&
                          offsetof(zel_rdse_sched, flags) == 10,
                      "zel_rdse_sched");
ZEL_RDS_STATIC_ASSERT(sizeof(zel_rdse_rtp_tag) == 3, "zel_rdse_rtp_tag");
ZEL_RDS_STATIC_ASSERT(sizeof(zel_rdse_ps) == 20 && offsetof(zel_rdse_ps, text) == 4,
                      "zel_rdse_ps");
ZEL_RDS_STATIC_ASSERT(sizeof(zel_rdse_enable) == 28 && offsetof(zel_rdse_enable, pi) == 2 &&
                          offsetof(zel_rdse_enable, pty) == 4 &&
                          offsetof(zel_rdse_enable, ps) == 8,
                      "zel_rdse_enable");
ZEL_RDS_STATIC_ASSERT(sizeof(zel_rdse_af) == 52 && offsetof(zel_rdse_af, count) == 50,
                      "zel_rdse_af");
ZEL_RDS_STATIC_ASSERT(offsetof(zel_rdse_rt_item, len) == sizeof(void *) &&
                          offsetof(zel_rdse_rt_item, rtp_type) == sizeof(void *) + 2 &&
                          sizeof(zel_rdse_rt_item) == 2 * sizeof(void *),
                      "zel_rdse_rt_item");
ZEL_RDS_STATIC_ASSERT(offsetof(zel_rdse_rt, count) == 8 * sizeof(void *), "zel_rdse_rt");
ZEL_RDS_STATIC_ASSERT(sizeof(zel_rdse_ct) == 8 && offsetof(zel_rdse_ct, lto) == 6,
                      "zel_rdse_ct");
ZEL_RDS_STATIC_ASSERT(offsetof(zel_rdse_ctrl, cur) == 72 &&
                          offsetof(zel_rdse_ctrl, feat_mask) == 74 &&
                          offsetof(zel_rdse_ctrl, pending) == 76 &&
                          offsetof(zel_rdse_ctrl, pi) == 80 &&
                          offsetof(zel_rdse_ctrl, ct) == 88 &&
                          offsetof(zel_rdse_ctrl, ps) == 97 &&
                          offsetof(zel_rdse_ctrl, rtp_word) == 136 &&
                          offsetof(zel_rdse_ctrl, rt_text) == 144 &&
                          offsetof(zel_rdse_ctrl, af_cnt) == 210 &&
                          offsetof(zel_rdse_ctrl, ptyn_state) == 271 &&
                          sizeof(zel_rdse_ctrl) == 272,
                      "zel_rdse_ctrl");

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* ZEL_RDS_H */
