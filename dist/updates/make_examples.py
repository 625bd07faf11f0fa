#!/usr/bin/env python3
"""Writes the example update files of the simulated "Quantar QL-Wash" fixtures.

Each file is a 64-byte version block, then the image the bootloader receives. The simulated
fixture takes an image's first 64 bytes as the component's installed block, so every image
starts with the same block again, followed by a few filler bytes of "code".
Run it in this folder: python3 make_examples.py
"""
import struct

COMPONENTS = [
    # file name, PgmId, (major, minor, build), date, time, bytes of code
    ("QL_PrBo_3.06.02.hey", 0x9081, (3, 6, 2), "Nov 04 2024", "09:12:40", 512),
    ("QL_SeBo_3.09.00.hey", 0x9082, (3, 9, 0), "May 12 2025", "08:30:00", 512),
    ("QL_Main_1.75.00.hey", 0x9083, (1, 75, 0), "Jun 02 2025", "14:05:10", 4096),
    ("QL_PWM_2.04.00.hey", 0x9090, (2, 4, 0), "May 20 2025", "11:00:00", 1024),
    ("QL_Panel_1.13.00.hey", 0x9103, (1, 13, 0), "May 21 2025", "16:20:00", 768),
]


def block(pgm_id, version, date, time):
    major, minor, build = version
    b = bytearray(64)
    struct.pack_into("<H", b, 2, pgm_id)
    struct.pack_into("<H", b, 24, major)
    packed = (minor << 8 | build) if pgm_id == 0x9083 else minor
    struct.pack_into("<H", b, 26, packed)
    b[32:32 + len(date)] = date.encode()
    b[44:44 + len(time)] = time.encode()
    struct.pack_into("<HHH", b, 58, minor, build, 1)  # part 4 set: the newer form
    return bytes(b)


for name, pgm_id, version, date, time, code in COMPONENTS:
    head = block(pgm_id, version, date, time)
    filler = bytes((i * 31 + pgm_id) & 0xFF for i in range(code))
    with open(name, "wb") as f:
        f.write(head + head + filler)
