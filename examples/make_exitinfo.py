#!/usr/bin/env python3
"""Writes an EXITINFO.BBS for a test caller, as the BBS writes it before it
runs the door: the fields the door reads, every other byte zero.

  make_exitinfo.py FILE [--baud 2400] [--name "John Caller"]
                   [--location "Springfield"] [--password SECRET]
                   [--data-phone 217-555-0142] [--home-phone 217-555-0199]
                   [--record 42] [--security 10] [--time-limit 30]
                   [--flags 00000000]

--baud 0 makes a local caller (the sysop testing at the console).
--flags gives the four flag sets A to D as two hex digits each.
"""

import argparse
import struct


def string_field(record, offset, width, text):
    data = text.encode("latin-1")[:width]
    record[offset] = len(data)
    record[offset + 1:offset + 1 + width] = data.ljust(width, b" ")


def main():
    parser = argparse.ArgumentParser(description="Write an EXITINFO.BBS for a test caller.")
    parser.add_argument("file")
    parser.add_argument("--baud", type=int, default=2400)
    parser.add_argument("--name", default="John Caller")
    parser.add_argument("--location", default="Springfield")
    parser.add_argument("--password", default="SECRET")
    parser.add_argument("--data-phone", default="217-555-0142")
    parser.add_argument("--home-phone", default="217-555-0199")
    parser.add_argument("--record", type=int, default=42)
    parser.add_argument("--security", type=int, default=0)
    parser.add_argument("--time-limit", type=int, default=0)
    parser.add_argument("--flags", type=bytes.fromhex, default=bytes(4))
    args = parser.parse_args()

    record = bytearray(476)
    struct.pack_into("<H", record, 0, args.baud)
    string_field(record, 241, 35, args.name)
    string_field(record, 277, 25, args.location)
    string_field(record, 303, 15, args.password)
    string_field(record, 319, 12, args.data_phone)
    string_field(record, 332, 12, args.home_phone)
    struct.pack_into("<H", record, 445, args.record)
    struct.pack_into("<H", record, 373, args.security)
    struct.pack_into("<H", record, 435, args.time_limit)
    record[361:365] = args.flags[:4].ljust(4, b"\0")
    with open(args.file, "wb") as f:
        f.write(record)


if __name__ == "__main__":
    main()
