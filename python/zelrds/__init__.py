"""zelrds: RDS/RBDS decoding and encoding, from and to numpy arrays.

Decoding gives events as dicts with the keys of `zelrds decode`'s JSON
Lines (one dict per event; with style="redsea" one per group in redsea's
key names), through the tool's confirmation layer unless raw=True:

    >>> import zelrds
    >>> groups = zelrds.encode({"pi": "0xD311", "ps": "BAYERN 1"}, groups=40)
    >>> [e["ps"] for e in zelrds.decode_groups(groups) if e["event"] == "ps"]
    ['BAYERN 1']

The signal side works on float32 numpy arrays of the FM multiplex (MPX):
modulate() makes one from groups, Receiver / receive() demodulate one.

The decoder and the encoder of the library are one per process: calls are
not to be made from several threads at once.
"""
from __future__ import annotations

import json
from dataclasses import dataclass, field
from typing import Any, Dict, Iterable, List, Mapping, Optional, Union

import numpy as np

from . import _zelrds

__all__ = ["decode_hex", "decode_records", "decode_bits", "decode_groups", "encode", "modulate",
           "Receiver", "Reception", "receive", "receive_iq", "fm_demodulate", "groups_to_hex",
           "groups_to_records", "RATE_HZ"]

#: The demodulator's native rate (3 x 57 kHz), and the modulator's default rate.
RATE_HZ = 228000.0

_CORRECTION = {"none": _zelrds.CORRECT_NONE, "2": _zelrds.CORRECT_2, "5": _zelrds.CORRECT_5}


def _events(jsonl: str) -> List[Dict[str, Any]]:
    return [json.loads(line) for line in jsonl.splitlines() if line]


def _decode(data: bytes, input: str, raw: bool, rbds: bool, style: str, partial: bool, bler: bool,
            events: str) -> List[Dict[str, Any]]:
    return _events(_zelrds.decode_bytes(data, input, raw, rbds, style, partial, bler, events))


def decode_hex(lines: Union[str, Iterable[str]], *, raw: bool = False, rbds: bool = False, style: str = "events",
               partial: bool = False, bler: bool = False, events: str = "all") -> List[Dict[str, Any]]:
    """Decodes hex group lines ("D311 0408 E0CD 4241", "----" for a lost block).

    lines: one string of lines, or an iterable of lines. raw: every library
    event, unconfirmed. style: "events" (the tool's default JSON) or "redsea".
    partial: RadioText also as it grows. bler: a "bler" key on every event.
    events: the tool's --events list ("ps,radiotext" or "all").
    """
    text = lines if isinstance(lines, str) else "\n".join(lines)
    return _decode(text.encode("utf-8"), "hex", raw, rbds, style, partial, bler, events)


def decode_records(records: Union[bytes, np.ndarray], *, raw: bool = False, rbds: bool = False,
                   style: str = "events", partial: bool = False, bler: bool = False,
                   events: str = "all") -> List[Dict[str, Any]]:
    """Decodes block records (3 bytes each: status, MSB, LSB), as a receiver or Receiver.feed() gives them."""
    data = bytes(np.asarray(records, dtype=np.uint8).tobytes()) if isinstance(records, np.ndarray) else bytes(records)
    return _decode(data, "blocks", raw, rbds, style, partial, bler, events)


def decode_bits(bits: Union[str, bytes, np.ndarray], *, raw: bool = False, rbds: bool = False,
                style: str = "events", events: str = "all") -> List[Dict[str, Any]]:
    """Decodes a stream of RDS bits through the bit synchroniser (bursts of up to 2 bits corrected).

    bits: ASCII "0"/"1" (other characters ignored), or an array of 0 and 1.
    """
    if isinstance(bits, np.ndarray):
        data = (np.asarray(bits, dtype=np.uint8) & 1).astype(np.uint8) + ord("0")
        data = data.tobytes()
    else:
        data = bits.encode("ascii") if isinstance(bits, str) else bytes(bits)
    return _decode(data, "bits", raw, rbds, style, False, False, events)


def groups_to_hex(groups: np.ndarray) -> List[str]:
    """Hex lines of an array of groups, shape (n, 4)."""
    g = np.asarray(groups, dtype=np.uint16).reshape(-1, 4)
    return ["%04X %04X %04X %04X" % tuple(int(b) for b in row) for row in g]


def groups_to_records(groups: np.ndarray) -> bytes:
    """Block records (status, MSB, LSB; error level 0) of an array of whole groups, shape (n, 4).

    The third block is C' in a version B group (block B bit 11).
    """
    g = np.asarray(groups, dtype=np.uint16).reshape(-1, 4)
    ids = np.array([_zelrds.BLK_A, _zelrds.BLK_B, _zelrds.BLK_C, _zelrds.BLK_D], dtype=np.uint8)
    status = np.tile(ids, (len(g), 1))
    status[(g[:, 1] >> 11) & 1 == 1, 2] = _zelrds.BLK_CP
    rec = np.stack([status, (g >> 8).astype(np.uint8), (g & 0xFF).astype(np.uint8)], axis=-1)
    return rec.tobytes()


def decode_groups(groups: np.ndarray, **kwargs: Any) -> List[Dict[str, Any]]:
    """Decodes an array of whole groups, shape (n, 4) (as encode() gives them); kwargs as decode_hex()."""
    return decode_hex(groups_to_hex(groups), **kwargs)


def encode(station: Mapping[str, Any], groups: int = 1140, *, cycle: bool = False) -> np.ndarray:
    """The groups a station sends, as a uint16 array of shape (n, 4) (blocks A B C D).

    station: the settings of a station file (`zelrds encode --config`):
    {"pi": "0xD311", "ps": "BAYERN 1", "rt": "Mein BAYERN 1", "af": [87.6, 94.2], ...}.
    groups: how many in continuous mode; cycle=True: one complete cycle instead.
    Raises ValueError with the tool's message for a setting out of range.
    """
    return _zelrds.encode(json.dumps(dict(station)), int(groups), bool(cycle))


def modulate(groups: np.ndarray, *, rate_hz: float = RATE_HZ, samples: Optional[int] = None,
             rds_level: Optional[float] = None, pilot_level: Optional[float] = None) -> np.ndarray:
    """The FM multiplex (pilot and RDS) carrying the groups, float32 at rate_hz.

    samples: how many (default: the groups' air time, 104 bits each at
    1187.5 bit/s, plus a group); the groups are sent again from the first
    when they run out. Levels are shares of full deviation (library defaults
    when None; pilot_level=0: no pilot).
    """
    g = np.ascontiguousarray(groups, dtype=np.uint16)
    if samples is None:
        samples = int((len(g) + 1) * 104 / 1187.5 * rate_hz)
    return _zelrds.modulate(g, float(rate_hz), int(samples), -1.0 if rds_level is None else float(rds_level),
                            -1.0 if pilot_level is None else float(pilot_level))


class Receiver:
    """The signal library's receiver (demodulator and bit synchroniser): MPX samples in, block records out.

    Feed float32 samples (full deviation = 1.0) in pieces of any size; each
    call returns the block records found so far and, with soft=True, the
    soft value of every bit (negative for a 1; larger magnitude, surer; a
    second demodulator computes them beside the receiver), else an empty array.
    """

    def __init__(self, rate_hz: float = RATE_HZ, correction: str = "2", soft: bool = False) -> None:
        if correction not in _CORRECTION:
            raise ValueError("correction: 'none', '2' or '5'")
        self._rx = _zelrds.Receiver(float(rate_hz), _CORRECTION[correction], bool(soft))

    def feed(self, samples: np.ndarray) -> "tuple[bytes, np.ndarray]":
        """Demodulates samples; returns (block records, soft bits)."""
        return self._rx.feed(np.ascontiguousarray(samples, dtype=np.float32))

    def flush(self) -> "tuple[bytes, np.ndarray]":
        """Ends the stream: the last block (the synchroniser judges a block one bit on)."""
        return self._rx.flush()

    def stats(self) -> Dict[str, Any]:
        """Signal figures: seconds, rds_level, pilot_level, carrier_offset_hz, clock_offset_ppm,
        pilot_locked, blocks_sent, block_error_rate; blocks, blocks_by_level, sync_acquired, sync_lost."""
        return self._rx.stats()


@dataclass
class Reception:
    """What receive() found in a signal."""
    records: bytes                      #: block records, 3 bytes each
    events: List[Dict[str, Any]]        #: decoded events (the tool's JSON keys)
    soft: np.ndarray                    #: soft value of every bit, float32
    stats: Dict[str, Any] = field(default_factory=dict)  #: Receiver.stats() at the end


def receive(samples: np.ndarray, rate_hz: float = RATE_HZ, *, raw: bool = False, rbds: bool = False,
            style: str = "events", correction: str = "2", soft: bool = True) -> Reception:
    """Demodulates and decodes a whole MPX signal (float32 numpy array at rate_hz).

    soft=False skips the soft values (and the second demodulator that gives them).
    """
    rx = Receiver(rate_hz, correction, soft)
    records, soft = rx.feed(samples)
    tail, soft_tail = rx.flush()
    records += tail
    soft = np.concatenate([soft, soft_tail])
    return Reception(records, decode_records(records, raw=raw, rbds=rbds, style=style), soft, rx.stats())


def fm_demodulate(iq: np.ndarray, iq_rate_hz: float, *, offset_hz: float = 0.0) -> "tuple[np.ndarray, float]":
    """FM-demodulates the station offset_hz from the centre of an IQ recording.

    iq: complex samples (complex64 or complex128), or interleaved unsigned 8-bit I, Q as
    rtl_sdr writes them (uint8). Returns (MPX samples as float32, their rate in Hz), with
    1.0 for the full 75 kHz deviation.
    """
    fm = _zelrds.FmFrontEnd(float(iq_rate_hz), float(offset_hz))
    data = np.asarray(iq)
    if data.dtype == np.uint8:
        mpx = fm.cu8(np.ascontiguousarray(data.reshape(-1)))
    elif np.iscomplexobj(data):
        mpx = fm.cf32(np.ascontiguousarray(data.reshape(-1), dtype=np.complex64))
    else:
        raise ValueError("iq: complex samples or interleaved uint8 I, Q")
    return mpx, fm.mpx_rate()


def receive_iq(iq: np.ndarray, iq_rate_hz: float, *, offset_hz: float = 0.0, **kwargs: Any) -> Reception:
    """Demodulates and decodes one station of an IQ recording (see fm_demodulate and receive)."""
    mpx, rate = fm_demodulate(iq, iq_rate_hz, offset_hz=offset_hz)
    return receive(mpx, rate, **kwargs)
