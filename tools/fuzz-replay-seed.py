#!/usr/bin/env python3
"""Turns a recorded replay into a seed for the replay_fixed fuzzer: the header and the frame records
with the records uncompressed and without the lengths and checksum, which the harness makes again
(tests/fuzz/ReplayFixedFuzz.cpp describes the layout).

usage: tools/fuzz-replay-seed.py REPLAY SEED"""
import struct
import sys
import zlib


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    data = open(sys.argv[1], "rb").read()
    if data[:8] != b"QDREPLAY" or len(data) < 28:
        sys.exit("fuzz-replay-seed: %s is not a replay" % sys.argv[1])
    (header_size,) = struct.unpack_from("<I", data, 12)
    header = data[16:16 + header_size]
    record_size, packed_size = struct.unpack_from("<II", data, 16 + header_size)
    packed = data[24 + header_size:24 + header_size + packed_size]
    records = zlib.decompress(packed)
    if len(records) != record_size:
        sys.exit("fuzz-replay-seed: %s does not unpack to its stated size" % sys.argv[1])
    with open(sys.argv[2], "wb") as out:
        out.write(bytes([0]) + struct.pack("<I", len(header)) + header + records)


if __name__ == "__main__":
    main()
