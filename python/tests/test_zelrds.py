"""The Python module: each entry point, the round trip encoder -> modulator ->
receiver -> decoder on numpy arrays, and the example's PNG files."""
import importlib.util
import os
import subprocess
import tempfile

import numpy as np
import pytest

import zelrds

HERE = os.path.dirname(os.path.abspath(__file__))
STATION = {"pi": "0xD311", "ps": "BAYERN 1", "rt": "Mein BAYERN 1", "af": [87.6, 94.2]}
# BAYERN 1 (D311) off air, one PS cycle (de_D311 capture, 2019-05-04).
BAYERN_HEX = ["D311 0408 E0CD 4241", "D311 0409 E0CD 5945", "D311 040A E0CD 524E", "D311 040B E0CD 2031"]


def values(events, name, key):
    return [e[key] for e in events if e["event"] == name]


@pytest.fixture(scope="module")
def groups():
    return zelrds.encode(STATION, groups=240)


def test_encode_gives_groups_of_the_station(groups):
    assert groups.dtype == np.uint16 and groups.shape == (240, 4)
    assert set(groups[:, 0]) == {0xD311}
    with pytest.raises(ValueError, match="pi"):
        zelrds.encode({"pi": "0x12345"})
    assert zelrds.encode(STATION, cycle=True).shape[0] > 0


@pytest.mark.parametrize("raw", [False, True])
def test_decode_hex_confirmed_and_raw(raw):
    # Twice through the cycle: the confirmation layer wants every pair twice.
    events = zelrds.decode_hex(BAYERN_HEX * 2, raw=raw)
    assert values(events, "ps", "ps") == ["BAYERN 1"]
    assert all(e["pi"] == "0xD311" for e in events)
    # Once: confirmed, no PS yet; raw, the PS at once.
    assert values(zelrds.decode_hex("\n".join(BAYERN_HEX), raw=raw), "ps", "ps") == (["BAYERN 1"] if raw else [])


def test_decode_styles_records_and_bits(groups):
    hex_events = zelrds.decode_groups(groups)
    assert values(hex_events, "radiotext", "radiotext") == ["Mein BAYERN 1"]
    redsea = zelrds.decode_groups(groups, style="redsea")
    assert len(redsea) == len(groups) and redsea[0]["group"] == "0A"
    assert {o["ps"] for o in redsea if "ps" in o} == {"BAYERN 1"}
    # The same groups as block records (status, MSB, LSB).
    rec = zelrds.groups_to_records(groups)
    assert len(rec) == 3 * 4 * len(groups) and rec[:3] == bytes([0x00, 0xD3, 0x11])
    assert values(zelrds.decode_records(rec), "ps", "ps") == ["BAYERN 1"]
    assert values(zelrds.decode_records(np.frombuffer(rec, dtype=np.uint8)), "ps", "ps") == ["BAYERN 1"]
    with pytest.raises(ValueError):
        zelrds.decode_hex(BAYERN_HEX, style="other")


def test_decode_bits_through_the_synchroniser():
    # 0 bits only never sync: no events, no error.
    assert zelrds.decode_bits(np.zeros(2000, dtype=np.uint8)) == []
    tool = os.environ.get("ZELRDS_TOOL")
    if not tool:
        pytest.skip("ZELRDS_TOOL not set (ctest sets it)")
    # The transmitted bits with their checkwords, as text and as an array.
    bits = subprocess.run([tool, "encode", "--pi", "0xD311", "--ps", "BAYERN 1", "--groups", "40",
                           "--output", "bits"], check=True, capture_output=True, text=True).stdout
    assert values(zelrds.decode_bits(bits), "ps", "ps") == ["BAYERN 1"]
    array = np.array([int(c) for c in bits if c in "01"], dtype=np.uint8)
    assert values(zelrds.decode_bits(array, raw=True), "ps", "ps") == ["BAYERN 1"]


def test_round_trip_encoder_modulator_receiver_decoder(groups):
    x = zelrds.modulate(groups, samples=int(12.0 * zelrds.RATE_HZ))
    assert x.dtype == np.float32 and x.size == int(12.0 * zelrds.RATE_HZ)
    noisy = x + np.random.default_rng(7).normal(0, 0.01, x.size).astype(np.float32)
    r = zelrds.receive(noisy)
    assert values(r.events, "ps", "ps") == ["BAYERN 1"]
    assert values(r.events, "radiotext", "radiotext") == ["Mein BAYERN 1"]
    assert values(r.events, "af_list", "kilohertz") == [[87600, 94200]]
    assert r.stats["pilot_locked"] and r.stats["sync_lost"] == 0
    # Soft values: one a bit, in two clusters of opposite sign.
    assert r.soft.size == r.stats["bits"] and np.mean(np.abs(r.soft) > 0.3) > 0.99
    # Fed in pieces: the same records; without soft values, none.
    rx = zelrds.Receiver()
    parts = [rx.feed(p) for p in np.array_split(noisy, 7)] + [rx.flush()]
    assert b"".join(p[0] for p in parts) == r.records
    assert sum(p[1].size for p in parts) == 0


@pytest.mark.parametrize("fmt", ["complex64", "cu8"])
def test_iq_round_trip_station_off_the_centre(groups, fmt):
    # The station's MPX FM-modulated at 75 kHz deviation, 300 kHz above the
    # centre of a 1.2 MS/s recording, with noise at RF; an empty centre.
    rate, offset, seconds = 1.2e6, 300e3, 8.0
    x = zelrds.modulate(groups, rate_hz=rate, samples=int(seconds * rate)).astype(np.float64)
    t = np.arange(x.size) / rate
    phase = 2 * np.pi * (75e3 * np.cumsum(x) / rate + offset * t)
    rng = np.random.default_rng(3)
    iq = 0.5 * np.exp(1j * phase) + 0.01 * (rng.normal(size=x.size) + 1j * rng.normal(size=x.size))
    if fmt == "cu8":
        iq = np.clip(np.round(127.5 + 127 * np.stack([iq.real, iq.imag], axis=1)), 0, 255).astype(np.uint8)
    else:
        iq = iq.astype(np.complex64)
    mpx, mpx_rate = zelrds.fm_demodulate(iq, rate, offset_hz=offset)
    assert 200e3 <= mpx_rate <= 500e3 and abs(mpx.size - seconds * mpx_rate) < 0.01 * mpx.size
    r = zelrds.receive_iq(iq, rate, offset_hz=offset, soft=False)
    assert values(r.events, "ps", "ps") == ["BAYERN 1"]
    assert r.stats["pilot_locked"]
    # Nothing at the centre, where no station is.
    assert zelrds.receive_iq(iq, rate, soft=False).events == []


def test_receiver_refuses_a_rate_out_of_range():
    with pytest.raises(ValueError):
        zelrds.Receiver(rate_hz=8000)
    with pytest.raises(ValueError):
        zelrds.modulate(np.zeros((0, 4), dtype=np.uint16))


def test_example_writes_plots_that_are_not_blank():
    module_spec = importlib.util.spec_from_file_location("plot_signal", os.path.join(HERE, "..", "examples", "plot_signal.py"))
    example = importlib.util.module_from_spec(module_spec)
    module_spec.loader.exec_module(example)
    import matplotlib.image as mpimg
    out = os.environ.get("ZELRDS_PYTHON_OUT") or tempfile.mkdtemp()
    paths = example.main(["--out", out, "--noise", "0.05"])
    assert len(paths) == 3
    for p in paths:
        assert os.path.getsize(p) > 10000, p
        img = mpimg.imread(p)
        # Not one colour: a plot was drawn.
        assert img.reshape(-1, img.shape[-1]).std(axis=0).max() > 0.05, p
