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

/* Using the decoder:
 *   ZEL_FmRDSInitDecoder();                        once, first
 *   ZEL_FmRDSRegister(names, mask, cback, app_id); event 0 reports the result
 *   ZEL_FmRDSResetDecoder(app_id);                 decoded members to reset values
 *   ZEL_FmRDSDecode(app_id, buf, len);             for every buffer, in stream order
 * Every result is compared with the status names below, never a number.
 *
 * Callbacks must return. One that leaves by longjmp or by an exception
 * leaves the re-entry guard (`busy`) set, so that Reset and Decode refuse
 * with ZEL_RDS_CALL_REFUSED; the way back is ZEL_FmRDSInitDecoder, called
 * outside any callback, then Register and Reset as at the start. A callback
 * must not call ZEL_FmRDSDecode or ZEL_FmRDSResetDecoder: both refuse, unless
 * the callback called ZEL_FmRDSInitDecoder first, which clears the guard
 * until the callback returns. */

/* Status codes of the decoder entry points. */
#define ZEL_RDS_OK 0u           /* done */
#define ZEL_RDS_REFUSED 1u      /* registration refused */
#define ZEL_RDS_CALL_REFUSED 4u /* wrong app_id, suspended, or re-entered */

/* The event table: every event of the decoder in one place. Each row is
 *   X(number, NAME, short_name, mask bit, payload record)
 * NAME gives ZEL_RDS_EVT_<NAME> (the first argument of the callback) and
 * ZEL_RDS_MASK_<NAME> (its bit in evt_mask of the registration); short_name
 * is the event's name in text output; the payload record is what the
 * callback's payload points to. A mask bit of 0 means the event has no bit
 * and is always delivered (events 0 and 16); bits 18..31 enable nothing.
 * Numbers never change: an event added takes the next number.
 *   0 REGISTER    payload: the status, ZEL_RDS_OK or ZEL_RDS_REFUSED
 *   1, 3, 4, 5    the control-block members pi, tp_ta, di, ms
 *   6 AF          the member af;  10 PIN the member pin;  11 CT the member ct
 *   16 CODE_TABLE the member code_table;  19 RTPLUS the member rtp
 *   18 ODA_TMC    RDS-TMC announced by AID 0xCD46 or 0x4B02 (below) */
#define ZEL_RDS_EVENT_TABLE(X)                       \
  X(0, REGISTER, register, 0x00000u, uint8_t)        \
  X(1, PI, pi, 0x00001u, uint16_t)                   \
  X(2, PTY, pty, 0x00002u, zel_rds_pty_evt)          \
  X(3, TP_TA, tp_ta, 0x00004u, uint8_t)              \
  X(4, DI, di, 0x00008u, uint8_t)                    \
  X(5, MS, ms, 0x00010u, uint8_t)                    \
  X(6, AF, af_list, 0x00020u, zel_rds_af_list)       \
  X(7, PS, ps, 0x00040u, zel_rds_name_evt)           \
  X(8, PTYN, ptyn, 0x00080u, zel_rds_name_evt)       \
  X(9, RT, radiotext, 0x00100u, zel_rds_rt_evt)      \
  X(10, PIN, pin, 0x00200u, zel_rds_pin)             \
  X(11, CT, clock_time, 0x00400u, zel_rds_ct)        \
  X(12, ODA, oda, 0x00800u, zel_rds_oda_evt)         \
  X(13, TDC, tdc, 0x01000u, zel_rds_tdc_evt)         \
  X(14, EWS, ews, 0x02000u, zel_rds_seg_data)        \
  X(15, SLC, slc, 0x04000u, zel_rds_slc_evt)         \
  X(16, CODE_TABLE, code_table, 0x00000u, uint8_t)   \
  X(17, EON, eon, 0x08000u, zel_rds_eon_evt)         \
  X(18, ODA_TMC, oda_tmc, 0x10000u, zel_rds_oda_evt) \
  X(19, RTPLUS, rtplus, 0x20000u, zel_rds_rtp)

#define ZEL_RDS_X_EVT_NUMBER(num, NAME, name, mask, rec) ZEL_RDS_EVT_##NAME = num,
#define ZEL_RDS_X_EVT_MASK(num, NAME, name, mask, rec) ZEL_RDS_MASK_##NAME = mask,
#define ZEL_RDS_X_EVT_MASK_OR(num, NAME, name, mask, rec) | mask
#define ZEL_RDS_X_EVT_ONE(num, NAME, name, mask, rec) +1

/* Event numbers. */
enum {
  ZEL_RDS_EVENT_TABLE(ZEL_RDS_X_EVT_NUMBER) ZEL_RDS_EVT_COUNT =
      0 ZEL_RDS_EVENT_TABLE(ZEL_RDS_X_EVT_ONE)
};
/* Event mask bits; ZEL_RDS_MASK_REGISTER and ZEL_RDS_MASK_CODE_TABLE are 0. */
enum {
  ZEL_RDS_EVENT_TABLE(ZEL_RDS_X_EVT_MASK) ZEL_RDS_MASK_ALL =
      0 ZEL_RDS_EVENT_TABLE(ZEL_RDS_X_EVT_MASK_OR)
};

/* Earlier names of event 18, kept for hosts that use them. */
#define ZEL_RDS_EVT_ODA_DAB ZEL_RDS_EVT_ODA_TMC
#define ZEL_RDS_MASK_ODA_DAB ZEL_RDS_MASK_ODA_TMC

/* Application identifiers (AIDs) of open data applications the decoder
 * and the encoder know by name (RDS Forum ODA list). */
#define ZEL_RDS_AID_RTPLUS 0x4BD7u  /* RadioText Plus */
#define ZEL_RDS_AID_TMC 0xCD46u     /* RDS-TMC, ALERT-C: event 18 */
#define ZEL_RDS_AID_TMC_ALT 0x4B02u /* RDS-TMC under its second AID: event 18 */

/* Code-table designators: the character pair, first character in the high
 * byte, that names the character table at the start of a PS, PTY name or
 * RadioText. Event 16 reports the table number 0..2. */
#define ZEL_RDS_DESIGNATOR_G0 0x0F0Fu /* table 0 */
#define ZEL_RDS_DESIGNATOR_G1 0x0E0Eu /* table 1 */
#define ZEL_RDS_DESIGNATOR_G2 0x1B6Eu /* table 2 */
#define ZEL_RDS_CODE_TABLES 3u

/* TP and TA in the member tp_ta (event 3) and in EON sub-type 6. */
#define ZEL_RDS_TP 0x01u
#define ZEL_RDS_TA 0x10u
/* Members that hold no value since ZEL_FmRDSResetDecoder (after Init and
 * Register they are 0 like every other member). */
#define ZEL_RDS_PTY_NONE 32u          /* pty */
#define ZEL_RDS_TP_TA_NONE 0xFFu      /* tp_ta */
#define ZEL_RDS_AF_NOT_ANNOUNCED 255u /* af.expected: no count code yet */
#define ZEL_RDS_EON_TA_NONE 0xFFu     /* eon_ta_state */
/* Decoder identification bits of the member di (event 4): bit n is DI bit
 * dn, sent in the segment 3 - n of groups 0A, 0B and 15B. */
#define ZEL_RDS_DI_STEREO 0x01u          /* d0: stereo (0 mono) */
#define ZEL_RDS_DI_ARTIFICIAL_HEAD 0x02u /* d1: artificial head */
#define ZEL_RDS_DI_COMPRESSED 0x04u      /* d2: compressed */
#define ZEL_RDS_DI_DYNAMIC_PTY 0x08u     /* d3: PTY switched dynamically */
/* A carriage return ends a RadioText shorter than ZEL_RDS_RT_LEN. */
#define ZEL_RDS_CR 0x0Du
/* The RadioText A/B flag as the member rt_ab holds it (block B bit 4). */
#define ZEL_RDS_RT_AB 0x10u
/* Values of the member ms (event 5); 0 until one is received. */
#define ZEL_RDS_MS_SPEECH 1u
#define ZEL_RDS_MS_MUSIC 2u

/* AF codes (IEC 62106). FM codes 1..204 are 87.6..107.9 MHz:
 * frequency in 100 kHz = ZEL_RDS_AF_FM_BASE + code. 224 + n announces a
 * list of n (1..25); 250 marks the next code as LF/MF, where codes 1..15
 * are LF (153 kHz + 9 kHz steps) and 16..135 MF (531 kHz + 9 kHz steps). */
#define ZEL_RDS_AF_FM_BASE 875u    /* 87.5 MHz in 100 kHz */
#define ZEL_RDS_AF_FM_MAX 204u     /* 107.9 MHz */
#define ZEL_RDS_AF_FILLER 205u     /* fills the place of a missing code */
#define ZEL_RDS_AF_NO_AF 224u      /* no AF exists */
#define ZEL_RDS_AF_COUNT_BASE 224u /* 225..249: 1..25 frequencies follow */
#define ZEL_RDS_AF_LFMF 250u       /* an LF/MF frequency follows */
#define ZEL_RDS_AF_LF_MAX 15u
#define ZEL_RDS_AF_LF_BASE_KHZ 153u
#define ZEL_RDS_AF_MF_BASE_KHZ 531u
#define ZEL_RDS_AF_LFMF_STEP_KHZ 9u
/* Values of zel_rds_af_list.band and .method. */
#define ZEL_RDS_BAND_FM 1u
#define ZEL_RDS_BAND_LF 2u
#define ZEL_RDS_BAND_MF 3u
#define ZEL_RDS_AF_METHOD_A 1u
#define ZEL_RDS_AF_METHOD_B 2u

/* The input: a stream of 3-byte block records {status, MSB, LSB}, one per
 * block as the receiver delivers it, the block value most significant byte
 * first. The status byte:
 *   bits 7..4  block identity: ZEL_RDS_BLK_A, _B, _C, _D, or _CP for C'.
 *              Label the third block of a group C' when block B says
 *              version B (block B bit 11 set), C otherwise.
 *   bits 3..2  error level 0..3 as the receiver rates the block: 0 error-free
 *              (or corrected to be so), higher values worse
 *   bits 1..0  not read
 * Groups are framed by the identities alone: a group is a block A followed
 * by exactly three other records before the next block A; a block A with
 * fewer or more records after it is dropped with them. A group left
 * incomplete at the end of a buffer is carried over (at most
 * ZEL_RDS_PART_BYTES) and joined with the records that open the next
 * buffer, before that buffer's first block A. So when blocks are lost,
 * which groups are decoded depends on where the buffers are cut: hand the
 * decoder whole groups, one or more per call, where the receiver allows it.
 *
 * Error levels each reader accepts (a block of another identity or a worse
 * level is skipped, silently):
 *   every group    block B level 0, or nothing of the group is decoded
 *   PI             block A level 0; in version B, a bad or zero block A is
 *                  replaced by a third block labelled C at level 0
 *   PTY, TP/TA, DI, MS   block B (level 0)
 *   AF (0A)        block C level 0
 *   PS (0A, 0B)    block D level 1
 *   PTY name (10A) blocks C and D level 1, each on its own
 *   RadioText      2A: blocks C and D level 1, each on its own; 2B: block D
 *                  level 1. A stored pair is replaced only by one received
 *                  at the same or a better level (the same doubtful pair
 *                  twice counts one level better)
 *   clock time     blocks C and D level 1
 *   PIN (1A, 1B)   block D level 1
 *   slow labelling block C level 2
 *   EON            14A: blocks C and D level 0; 14B: block D level 0
 *   ODA            3A: AID (block D) level 0, message (block C) level 2;
 *                  application groups: blocks C and D at any level
 *   RT+ tags       blocks C and D level 0
 *   TDC (5A, 5B)   block D level 0, third block C or C' level 2
 *   EWS (9A)       no block tested
 * A receiver with finer ratings maps them onto these four levels. */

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
#define ZEL_RDS_PS_LEN 8u /* PS, PTY name and PTY names: 8 characters */
#define ZEL_RDS_PTY_COUNT 32u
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
  uint16_t num_af;              /* list length for the application */
  uint8_t band[ZEL_RDS_AF_MAX]; /* ZEL_RDS_BAND_*; 0 in an empty slot */
  uint8_t rsvd0;
  uint16_t freq[ZEL_RDS_AF_MAX];
  uint8_t method; /* 0 none yet, ZEL_RDS_AF_METHOD_A or _B */
  uint8_t rsvd1;
  uint16_t tuned_code; /* method B: AF code of the tuned frequency */
  uint16_t expected;   /* entries the list is to reach;
                          ZEL_RDS_AF_NOT_ANNOUNCED: no count code yet */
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
  zel_rds_rtp_tag tags[ZEL_RDS_RTP_TAGS];
} zel_rds_rtp;

/* Event 2. */
typedef struct zel_rds_pty_evt {
  uint8_t pty;            /* 0..31 */
  const char *p_pty_name; /* 8 characters and a 0 byte */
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
  uint8_t band[ZEL_RDS_AF_MAX];
  uint8_t rsvd0;
  uint16_t freq[ZEL_RDS_AF_MAX];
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
#define ZEL_RDS_EON_SUB_TYPES 8u
/* Variant codes of group 14A (block B bits 3..0). */
#define ZEL_RDS_EON_VARIANTS 16u

/* Event 17. Only the data of the sub-type is defined. */
typedef struct zel_rds_eon_evt {
  uint16_t pi_on;
  uint8_t sub_type;
  uint8_t rsvd;
  ZEL_RDS_ANON union {
    const uint8_t *p_ps;  /* 0: eon_ps, 8 characters and a 0 byte */
    zel_rds_eon_af af;    /* 1 */
    ZEL_RDS_ANON struct { /* 2: in units of 100 kHz */
      uint16_t tuned_freq;
      uint16_t mapped_freq;
    };
    ZEL_RDS_ANON struct { /* 3 */
      uint8_t day;
      uint8_t hour;
      uint8_t minute;
    };
    const char *p_pty_name; /* 4 */
    uint8_t ta;             /* 5 */
    uint8_t tp_ta;          /* 6: ZEL_RDS_TP | ZEL_RDS_TA bits */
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
 * works with them; the host may read any of them between calls and inside
 * callbacks, and may write `suspended` to hold the decoder; writing any
 * other member is outside this interface. The values after Reset are those
 * of ZEL_FmRDSResetDecoder; after Init and Register every member is 0. */
typedef struct zel_rds_ctrl {
  /* Registration. */
  uint32_t evt_mask;     /* ZEL_RDS_MASK_* bits given to Register */
  zel_rds_cback p_cback; /* null when nothing is registered */
  uint8_t app_id;        /* 0 = registration free */
  uint8_t suspended;     /* nonzero: Reset and Decode refuse with
                            ZEL_RDS_CALL_REFUSED; set by the host only */
  uint8_t pty_names;     /* 0 RDS names, 1 RBDS names */
  uint8_t decode_status; /* result of the Decode call in progress */
  uint8_t code_table;    /* table last designated, 0..2 (event 16) */
  /* Basic fields, each reported once received three times in a row. */
  uint8_t confirm[ZEL_RDS_EVT_MS + 1]; /* [event 1..5]: receptions in a row
                              of a new value, 0 once it is reported */
  uint16_t pi;
  uint8_t pty;         /* 0..31; ZEL_RDS_PTY_NONE after Reset */
  uint8_t tp_ta;       /* ZEL_RDS_TP | ZEL_RDS_TA bits; ZEL_RDS_TP_TA_NONE
                          after Reset */
  uint8_t di;          /* ZEL_RDS_DI_* bits: bit n is DI bit dn */
  uint8_t di_seg_mask; /* bit n: dn received (0x0F: all four) */
  zel_rds_pin pin;     /* last reported (event 10) */
  zel_rds_ct ct;       /* last reported (event 11) */
  /* RadioText. Characters as received, a carriage return stored as 0, so
   * the text reads as a string ending there; spaces where nothing came. */
  uint8_t rt_text[ZEL_RDS_RT_LEN + 1];
  /* Error level (0..3) of the pair stored at characters 2k and 2k+1, at
   * entry k; 0xFF: nothing received since the text began. */
  uint8_t rt_blk_err[ZEL_RDS_RT_LEN / 2];
  uint8_t rt_ab; /* A/B flag of the text: 0 or ZEL_RDS_RT_AB */
  /* Parts received: bit s, the first half of segment s (block C of 2A),
   * bit 16 + s, its second half (block D); a 2B segment sets both bits of
   * its segment. A carriage return marks every later part as received.
   * 0xFFFFFFFF: complete (the event's `complete`). */
  uint32_t rt_seg_mask;
  /* PTY name (10A): bit i set once character i is held; 0xFF complete. */
  uint8_t ptyn_mask;
  uint8_t ptyn_text[ZEL_RDS_PS_LEN + 1];
  uint8_t ps_text[ZEL_RDS_PS_LEN + 1];  /* 8 spaces after Reset */
  uint8_t ps_mask;                      /* bit i: character i held; 0xFF complete */
  uint8_t ps_grp;                       /* group type code (0x0A or 0x0B) of the name */
  zel_rds_af_list af;                   /* the own AF list being built (event 6) */
  uint8_t part_grp[ZEL_RDS_PART_BYTES]; /* carry-over of an incomplete group */
  uint8_t part_len;                     /* bytes held in part_grp */
  uint8_t ms;                           /* ZEL_RDS_MS_SPEECH, ZEL_RDS_MS_MUSIC, 0 none */
  /* Open data applications announced in 3A, in order of announcement. */
  zel_rds_oda_entry oda_reg[ZEL_RDS_ODA_ENTRIES];
  /* Enhanced other networks. */
  uint8_t eon_ps[ZEL_RDS_PS_LEN + 1]; /* PS of the network named last */
  uint16_t eon_pi;                    /* PI(ON) of the last 14A group */
  uint16_t eon_ta_pi;                 /* PI(ON) of the last 14B group */
  zel_rds_af_list eon_af;             /* AF list of network eon_pi (method A only) */
  uint8_t eon_ta_state;               /* its TP/TA as tp_ta; ZEL_RDS_EON_TA_NONE */
  uint8_t eon_ta_count;               /* 14B groups in a row with that state */
  zel_rds_rtp rtp;                    /* RadioText Plus tags (event 19) */
  /* Re-entry guard: nonzero while a buffer is being decoded. A callback
   * that calls ZEL_FmRDSDecode or ZEL_FmRDSResetDecoder is refused with
   * ZEL_RDS_CALL_REFUSED. Register and Reset keep it; Init clears it. */
  uint8_t busy;
} zel_rds_ctrl;

ZEL_RDS_EXPORT extern zel_rds_ctrl zel_rds_cb;

/* Programme type names, entry pty * 2 + set (0 RDS, 1 RBDS); each 8
 * characters and a 0 byte. */
ZEL_RDS_EXPORT extern const char *const zel_rds_pty_name_tbl[2 * ZEL_RDS_PTY_COUNT];

/* Sets every byte of the control block to 0, the re-entry guard included:
 * called outside callbacks, it starts over completely, also after a
 * callback that did not return. Called from a callback, it clears the
 * decoded state and the registration, and the decode in progress goes on
 * with the rest of its buffer (delivering nothing until a new Register). */
ZEL_RDS_EXPORT void ZEL_FmRDSInitDecoder(void);

/* Registers the one application. Returns ZEL_RDS_OK, or ZEL_RDS_REFUSED
 * when p_cback is null or another app_id holds the registration. The
 * callback receives event 0 with a pointer to that status (not when p_cback
 * is null). Success clears every other member to 0, so Reset follows. Any
 * nonzero pty_names is stored as 1 (RBDS names). An app_id of 0 leaves the
 * registration free. */
ZEL_RDS_EXPORT uint8_t ZEL_FmRDSRegister(uint8_t pty_names, uint32_t evt_mask,
                                         zel_rds_cback p_cback, uint8_t app_id);

/* Discards everything decoded and sets the reset values; keeps the
 * registration. Returns ZEL_RDS_OK, or ZEL_RDS_CALL_REFUSED (another app_id,
 * suspended, or called from a callback) with nothing changed. */
ZEL_RDS_EXPORT uint8_t ZEL_FmRDSResetDecoder(uint8_t app_id);

/* Decodes len bytes of 3-byte block records {status, MSB, LSB} (the input
 * format above), raising events through the callback before it returns.
 * Trailing bytes that form no whole record are ignored; nothing beyond len
 * is read. data may be null (nothing is decoded). The decoder may rewrite
 * the buffer. Returns ZEL_RDS_OK, or ZEL_RDS_CALL_REFUSED (another app_id,
 * suspended, or called from a callback) with nothing changed. */
ZEL_RDS_EXPORT uint8_t ZEL_FmRDSDecode(uint8_t app_id, uint8_t *data, uint16_t len);

/* ======================================================================== */
/* Encoder                                                                  */
/* ======================================================================== */

/* Results of the encoder entry points. */
#define ZEL_RDSE_OK 0u       /* stored, or cycle complete */
#define ZEL_RDSE_FULL 1u     /* buffer full */
#define ZEL_RDSE_DISABLED 2u /* encoder not enabled */
#define ZEL_RDSE_UNKNOWN 3u  /* unknown value type, or group without writers */
#define ZEL_RDSE_RANGE                              \
  4u /* value refused: outside the encoder's tables \
        (PS text_len 0 or above 16, code table      \
        above 3); nothing changed */

/* Using the encoder:
 *   ZEL_RdsEncEnable(&station);            PI, PTY and the PS configuration
 *   ZEL_RdsEncSetValue(type, &value);      each value the features need
 *   ZEL_RdsEncSetFeatMask(features);       builds the schedule
 *   ZEL_RdsEncode(&count, out, mode);      as often as groups are wanted
 * Values may change between Encode calls; each takes effect in the next
 * group that carries it.
 *
 * Feature bits (ZEL_RdsEncSetFeatMask) and value types (ZEL_RdsEncSetValue)
 * share one numbering. Group 0 is always sent (0B, or 0A with AF) and
 * carries PI, PTY, TP and TA/MS in every group; the feature bits add groups,
 * and each needs its value set first, or sends what the cleared control
 * block holds:
 *   PS         the PS of Enable or of value ZEL_RDSE_FEAT_PS
 *   AF         group 0A; the list of value ZEL_RDSE_FEAT_AF (without one,
 *              the code pair "no AF", 224 and 205)
 *   RT         group 2A; value ZEL_RDSE_FEAT_RT (without one: 64 zero bytes)
 *   PTYN       group 10A; value ZEL_RDSE_FEAT_PTYN (without one: 8 zeros)
 *   CT         group 4A on a countdown; value ZEL_RDSE_FEAT_CT (without
 *              one: day 0, the 17th of November 1858, 00:00)
 *   RTPLUS     groups 11A and 3A; the tags come with the RadioText items'
 *              rtp_type (without any tag, dummy tags of content type 0)
 *   ODA        group 3A, for the schedule of this one call only
 *   CODE_TABLE the designator of value ZEL_RDSE_FEAT_CODE_TABLE (default
 *              0, G0) opens each PS transmission and every fourth RadioText
 *              transmission
 * Other bits are ignored; feat_mask keeps ZEL_RDSE_FEAT_KEPT. */
#define ZEL_RDSE_VAL_PI 0x001u          /* uint16_t */
#define ZEL_RDSE_VAL_PTY 0x002u         /* uint32_t, low 8 bits kept */
#define ZEL_RDSE_VAL_TP 0x004u          /* uint8_t */
#define ZEL_RDSE_FEAT_PS 0x008u         /* value: zel_rdse_ps */
#define ZEL_RDSE_FEAT_AF 0x010u         /* value: zel_rdse_af */
#define ZEL_RDSE_FEAT_RT 0x020u         /* value: zel_rdse_rt */
#define ZEL_RDSE_FEAT_PTYN 0x040u       /* value: 8 characters */
#define ZEL_RDSE_FEAT_CT 0x080u         /* value: zel_rdse_ct */
#define ZEL_RDSE_FEAT_RTPLUS 0x100u     /* no value of its own */
#define ZEL_RDSE_FEAT_ODA 0x200u        /* no value of its own */
#define ZEL_RDSE_VAL_TA_MS 0x200u       /* uint8_t: ZEL_RDSE_TA | ZEL_RDSE_MUSIC */
#define ZEL_RDSE_VAL_AUX 0x400u         /* uint8_t, carried by no group */
#define ZEL_RDSE_FEAT_CODE_TABLE 0x800u /* value: uint8_t 0..3 */
#define ZEL_RDSE_FEAT_KEPT 0x9F8u       /* bits kept by the feature mask */

/* Bits of the ZEL_RDSE_VAL_TA_MS value. */
#define ZEL_RDSE_TA 0x02u
#define ZEL_RDSE_MUSIC 0x01u

#define ZEL_RDSE_MODE_CONTINUOUS 0u
#define ZEL_RDSE_MODE_CYCLE 1u

#define ZEL_RDSE_GROUP_BYTES 8u
#define ZEL_RDSE_SCHED_ENTRIES 6u
#define ZEL_RDSE_RT_ITEMS 4u
#define ZEL_RDSE_RTP_TAGS 4u
#define ZEL_RDSE_AF_MAX 25u
#define ZEL_RDSE_PS_TEXT_MAX 16u /* circular PS text */
#define ZEL_RDSE_RTP_NO_TAG 255u /* rtp_type of an item without an RT+ tag */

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
  uint8_t flags;    /* ZEL_RDSE_SCHED_ACTIVE, ZEL_RDSE_SCHED_SELECTED */
} zel_rdse_sched;
#define ZEL_RDSE_SCHED_ACTIVE 0x10u   /* takes part in the choice */
#define ZEL_RDSE_SCHED_SELECTED 0x01u /* won the last choice by credit */
/* zel_rdse_ctrl.pending in continuous mode: no bookkeeping. */
#define ZEL_RDSE_PENDING_CONTINUOUS 0xFFu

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
  uint8_t text[ZEL_RDSE_PS_TEXT_MAX];
} zel_rdse_ps;

/* Argument of ZEL_RdsEncEnable. */
typedef struct zel_rdse_enable {
  uint16_t rsvd; /* not read */
  uint16_t pi;
  uint32_t pty; /* low 8 bits kept */
  zel_rdse_ps ps;
} zel_rdse_enable;

/* An AF list (value type ZEL_RDSE_FEAT_AF): FM frequencies in 10 kHz units
 * (8760 = 87.6 MHz), sent by method A. A count above ZEL_RDSE_AF_MAX keeps
 * the first ZEL_RDSE_AF_MAX frequencies. */
typedef struct zel_rdse_af {
  uint16_t freq[ZEL_RDSE_AF_MAX];
  uint16_t count;
} zel_rdse_af;

/* One RadioText item. */
typedef struct zel_rdse_rt_item {
  const uint8_t *text; /* len characters; may be null only when len is 0 */
  uint16_t len;
  uint8_t rtp_type; /* RT+ content type; ZEL_RDSE_RTP_NO_TAG: none */
} zel_rdse_rt_item;

/* A RadioText (value type ZEL_RDSE_FEAT_RT): up to ZEL_RDSE_RT_ITEMS items
 * joined by " - ", cut at 64 characters. Each set toggles the A/B flag. */
typedef struct zel_rdse_rt {
  zel_rdse_rt_item item[ZEL_RDSE_RT_ITEMS];
  uint16_t count;
} zel_rdse_rt;

/* Clock time (value type ZEL_RDSE_FEAT_CT), UTC. */
typedef struct zel_rdse_ct {
  uint32_t mjd;
  uint8_t hour;   /* 0..23 */
  uint8_t minute; /* 0..59 */
  uint8_t lto;    /* bit 5 sign (1 negative), bits 4..0 half hours */
  uint8_t spare;
} zel_rdse_ct;

/* The encoder control block. The host may read it; writing it is outside
 * this interface. Enable and Disable clear every byte. */
typedef struct zel_rdse_ctrl {
  zel_rdse_sched sched[ZEL_RDSE_SCHED_ENTRIES]; /* entry 0: group 0 */
  uint8_t cur;                                  /* entry whose group goes next */
  uint16_t feat_mask;                           /* ZEL_RDSE_FEAT_* bits in force */
  uint16_t pending;                             /* cycle mode: features whose content has not been
                                                   sent whole in this cycle;
                                                   ZEL_RDSE_PENDING_CONTINUOUS in continuous mode */
  uint8_t mode;                                 /* mode of the last Encode call */
  uint8_t enabled;                              /* 1 after Enable */
  uint16_t pi;
  uint8_t pty;        /* sent as its low 5 bits */
  uint8_t blk_b_bits; /* group-specific bits of block B being built; 0
                         between groups */
  uint8_t aux;        /* value ZEL_RDSE_VAL_AUX, sent by no group */
  uint8_t tp;         /* sent as bit 0 */
  uint8_t ta_ms;      /* ZEL_RDSE_TA | ZEL_RDSE_MUSIC */
  zel_rdse_ct ct;
  uint8_t code_table;                          /* designator 0..3 (3 sends G0's) */
  zel_rdse_ps ps;                              /* scroll_delay: reload bits 7..4, countdown 3..0 */
  uint8_t ps_seg;                              /* next PS step: 0 designator, s + 1 segment s */
  uint8_t ps_off;                              /* offset of the PS window in the circular text */
  zel_rdse_rtp_tag rtp_tag[ZEL_RDSE_RTP_TAGS]; /* tags of the RadioText */
  uint8_t rtp_cnt;                             /* tags held */
  uint8_t rtp_pos;                             /* tag the next 11A group starts with */
  uint32_t rtp_word[2];                        /* the two tags of the 11A group being built */
  uint8_t rt_text[ZEL_RDS_RT_LEN];             /* CR-filled after the text */
  /* RadioText state: bit 7 block C of the group written, bit 5 the text's
   * A/B flag, bits 4..0 segment counter (0: a transmission starts, with the
   * designator when due; n: segment n - 1 goes next). */
  uint8_t rt_state;
  uint8_t rt_cycles; /* transmissions since the text was set, for the
                        designator every fourth */
  uint16_t af_cnt;   /* frequencies in af */
  uint16_t af[ZEL_RDSE_AF_MAX];
  uint8_t af_pos; /* next place in the list; 0: the count pair */
  uint8_t ptyn_text[ZEL_RDS_PS_LEN];
  /* PTY name state: bit 7 block C of the group written, bit 4 the A/B
   * flag, bit 0 the segment going next. */
  uint8_t ptyn_state;
} zel_rdse_ctrl;

ZEL_RDS_EXPORT extern zel_rdse_ctrl zel_rdse_cb;

/* Clears the control block and starts with the station settings; no
 * feature is on until ZEL_RdsEncSetFeatMask. A null cfg changes nothing. */
ZEL_RDS_EXPORT void ZEL_RdsEncEnable(const zel_rdse_enable *cfg);
/* Clears the control block. */
ZEL_RDS_EXPORT void ZEL_RdsEncDisable(void);
/* Chooses the features and rebuilds the schedule; ignored while disabled. */
ZEL_RDS_EXPORT void ZEL_RdsEncSetFeatMask(uint32_t feat_mask);
/* Sets one value. Returns ZEL_RDSE_OK, ZEL_RDSE_UNKNOWN (no such value
 * type), or ZEL_RDSE_RANGE (refused, nothing changed: PS text_len 0 or above
 * 16, code table above 3, or a null value).
 * Other values are stored as given; each group writer keeps a value to its
 * field's width when it packs it. */
ZEL_RDS_EXPORT uint8_t ZEL_RdsEncSetValue(uint32_t type, const void *value);
/* Writes up to *count groups of ZEL_RDSE_GROUP_BYTES to out: blocks A..D,
 * each most significant byte first. mode ZEL_RDSE_MODE_CONTINUOUS fills the
 * buffer and returns ZEL_RDSE_FULL; any other mode is cycle mode, which
 * returns ZEL_RDSE_OK once the cycle is complete (*count = groups written,
 * the next call starts a new cycle) or ZEL_RDSE_FULL when the buffer filled
 * first (the cycle goes on in the next call). ZEL_RDSE_DISABLED before
 * Enable; ZEL_RDSE_UNKNOWN only for a schedule entry written by a host. A
 * cycle ends once PS, AF, RadioText, PTY name and RT+ have each been sent
 * once: clock time and the code-table designator stay in `pending` but hold
 * no cycle open. A null out is a buffer of no groups; a null count returns
 * ZEL_RDSE_FULL and writes nothing. */
ZEL_RDS_EXPORT uint8_t ZEL_RdsEncode(uint8_t *count, uint8_t *out, uint8_t mode);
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
/* C99: a typedef that is an array of -1 chars when c fails. Its name must
 * be unique in the translation unit, whichever of the headers that assert
 * their records' layout it comes from: __COUNTER__ where the compiler has
 * it, the line otherwise. */
#define ZEL_RDS_CAT_(a, b) a##b
#define ZEL_RDS_CAT(a, b) ZEL_RDS_CAT_(a, b)
#if defined(__COUNTER__)
#define ZEL_RDS_ASSERT_ID __COUNTER__
#else
#define ZEL_RDS_ASSERT_ID __LINE__
#endif
#define ZEL_RDS_STATIC_ASSERT(c, m) \
  typedef char ZEL_RDS_CAT(zel_rds_static_assert_, ZEL_RDS_ASSERT_ID)[(c) ? 1 : -1]
#endif

#define ZEL_RDS_PTR_ALIGNED(off) (((off) + sizeof(void *) - 1) / sizeof(void *) * sizeof(void *))

ZEL_RDS_STATIC_ASSERT(sizeof(zel_rds_pin) == 3, "zel_rds_pin");
ZEL_RDS_STATIC_ASSERT(sizeof(zel_rds_ct) == 8 && offsetof(zel_rds_ct, hour) == 4 &&
                          offsetof(zel_rds_ct, offset) == 7,
                      "zel_rds_ct");
ZEL_RDS_STATIC_ASSERT(
    sizeof(zel_rds_af_list) == 96 && offsetof(zel_rds_af_list, band) == 2 &&
        offsetof(zel_rds_af_list, freq) == 28 && offsetof(zel_rds_af_list, method) == 78 &&
        offsetof(zel_rds_af_list, tuned_code) == 80 && offsetof(zel_rds_af_list, expected) == 82 &&
        offsetof(zel_rds_af_list, sample_len) == 84 && offsetof(zel_rds_af_list, reported) == 86 &&
        offsetof(zel_rds_af_list, mismatch) == 87 && offsetof(zel_rds_af_list, sample) == 88 &&
        offsetof(zel_rds_af_list, count) == 92 && offsetof(zel_rds_af_list, lfmf_next) == 93 &&
        offsetof(zel_rds_af_list, report_due) == 94,
    "zel_rds_af_list");
ZEL_RDS_STATIC_ASSERT(sizeof(zel_rds_oda_entry) == 4 && offsetof(zel_rds_oda_entry, grp) == 2,
                      "zel_rds_oda_entry");
ZEL_RDS_STATIC_ASSERT(sizeof(zel_rds_rtp_tag) == 3, "zel_rds_rtp_tag");
ZEL_RDS_STATIC_ASSERT(sizeof(zel_rds_rtp) == 21 && offsetof(zel_rds_rtp, tags) == 3, "zel_rds_rtp");
ZEL_RDS_STATIC_ASSERT(offsetof(zel_rds_pty_evt, p_pty_name) == sizeof(void *), "zel_rds_pty_evt");
ZEL_RDS_STATIC_ASSERT(sizeof(zel_rds_name_evt) == sizeof(void *), "zel_rds_name_evt");
ZEL_RDS_STATIC_ASSERT(offsetof(zel_rds_rt_evt, grp_type) == sizeof(void *) &&
                          offsetof(zel_rds_rt_evt, complete) == sizeof(void *) + 1,
                      "zel_rds_rt_evt");
ZEL_RDS_STATIC_ASSERT(sizeof(zel_rds_slc_evt) == 4 && offsetof(zel_rds_slc_evt, paging) == 2 &&
                          offsetof(zel_rds_slc_evt, ecc) == 3 &&
                          offsetof(zel_rds_slc_evt, data) == 2,
                      "zel_rds_slc_evt");
ZEL_RDS_STATIC_ASSERT(sizeof(zel_rds_seg_data) == 6 && offsetof(zel_rds_seg_data, blk_c) == 2 &&
                          offsetof(zel_rds_seg_data, blk_d) == 4,
                      "zel_rds_seg_data");
ZEL_RDS_STATIC_ASSERT(sizeof(zel_rds_oda_evt) == 10 && offsetof(zel_rds_oda_evt, grp_type) == 2 &&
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
                          offsetof(zel_rds_eon_evt, mapped_freq) == ZEL_RDS_PTR_ALIGNED(4) + 2 &&
                          offsetof(zel_rds_eon_evt, minute) == ZEL_RDS_PTR_ALIGNED(4) + 2 &&
                          offsetof(zel_rds_eon_evt, lsn_lo) == ZEL_RDS_PTR_ALIGNED(4) + 4 &&
                          sizeof(zel_rds_eon_evt) == ZEL_RDS_PTR_ALIGNED(4) + 80,
                      "zel_rds_eon_evt");
ZEL_RDS_STATIC_ASSERT(offsetof(zel_rds_ctrl, p_cback) == ZEL_RDS_PTR_ALIGNED(4) &&
                          offsetof(zel_rds_ctrl, app_id) ==
                              ZEL_RDS_PTR_ALIGNED(4) + sizeof(void *) &&
                          offsetof(zel_rds_ctrl, confirm) == offsetof(zel_rds_ctrl, app_id) + 5 &&
                          offsetof(zel_rds_ctrl, rt_text) + 65 ==
                              offsetof(zel_rds_ctrl, rt_blk_err) &&
                          offsetof(zel_rds_ctrl, af) % 2 == 0 &&
                          offsetof(zel_rds_ctrl, part_grp) == offsetof(zel_rds_ctrl, af) + 96 &&
                          offsetof(zel_rds_ctrl, rtp) + 21 == offsetof(zel_rds_ctrl, busy),
                      "zel_rds_ctrl");
ZEL_RDS_STATIC_ASSERT(sizeof(zel_rdse_sched) == 12 && offsetof(zel_rdse_sched, weight) == 4 &&
                          offsetof(zel_rdse_sched, one_shot) == 8 &&
                          offsetof(zel_rdse_sched, grp_code) == 9 &&
                          offsetof(zel_rdse_sched, flags) == 10,
                      "zel_rdse_sched");
ZEL_RDS_STATIC_ASSERT(sizeof(zel_rdse_rtp_tag) == 3, "zel_rdse_rtp_tag");
ZEL_RDS_STATIC_ASSERT(sizeof(zel_rdse_ps) == 20 && offsetof(zel_rdse_ps, text) == 4, "zel_rdse_ps");
ZEL_RDS_STATIC_ASSERT(sizeof(zel_rdse_enable) == 28 && offsetof(zel_rdse_enable, pi) == 2 &&
                          offsetof(zel_rdse_enable, pty) == 4 && offsetof(zel_rdse_enable, ps) == 8,
                      "zel_rdse_enable");
ZEL_RDS_STATIC_ASSERT(sizeof(zel_rdse_af) == 52 && offsetof(zel_rdse_af, count) == 50,
                      "zel_rdse_af");
ZEL_RDS_STATIC_ASSERT(offsetof(zel_rdse_rt_item, len) == sizeof(void *) &&
                          offsetof(zel_rdse_rt_item, rtp_type) == sizeof(void *) + 2 &&
                          sizeof(zel_rdse_rt_item) == 2 * sizeof(void *),
                      "zel_rdse_rt_item");
ZEL_RDS_STATIC_ASSERT(offsetof(zel_rdse_rt, count) == 8 * sizeof(void *), "zel_rdse_rt");
ZEL_RDS_STATIC_ASSERT(sizeof(zel_rdse_ct) == 8 && offsetof(zel_rdse_ct, lto) == 6, "zel_rdse_ct");
ZEL_RDS_STATIC_ASSERT(
    offsetof(zel_rdse_ctrl, cur) == 72 && offsetof(zel_rdse_ctrl, feat_mask) == 74 &&
        offsetof(zel_rdse_ctrl, pending) == 76 && offsetof(zel_rdse_ctrl, pi) == 80 &&
        offsetof(zel_rdse_ctrl, ct) == 88 && offsetof(zel_rdse_ctrl, ps) == 97 &&
        offsetof(zel_rdse_ctrl, rtp_word) == 136 && offsetof(zel_rdse_ctrl, rt_text) == 144 &&
        offsetof(zel_rdse_ctrl, af_cnt) == 210 && offsetof(zel_rdse_ctrl, ptyn_state) == 271 &&
        sizeof(zel_rdse_ctrl) == 272,
    "zel_rdse_ctrl");

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* ZEL_RDS_H */
