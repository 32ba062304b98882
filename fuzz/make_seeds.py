#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets into corpus/<target>/ (or
into DIR/<target>/): a few ordinary files and the edge cases each reader
has to get right, in the input layout each target's header describes. Run
it again after changing a layout; scripts/fuzz.sh only reads the seeds, and
fuzz/tests/seeds_test.py checks that the committed ones are what this
writes.

Usage: make_seeds.py [DIR]
"""

import os
import shutil
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


# Where each layout keeps the fields the door uses: name, location,
# password, data phone, home phone, phone width, flags, security level,
# time limit, record number.
RA1 = dict(size=476, name=241, location=277, password=303, data=319, home=332, phone=12,
           flags=361, level=373, limit=435, user=445)
RA2 = dict(size=2363, name=241, location=277, password=1210, data=628, home=644, phone=15,
           flags=677, level=691, limit=1293, user=1299)


def exit_info(size=476, name="John Caller", password="SECRET", data_phone="217-555-0142",
              home_phone="217-555-0199", password_length=None, baud=2400, layout=RA1):
    record = bytearray(max(size, layout["size"]))
    for i in range(len(record)):
        record[i] = (i * 7 + 3) & 0xFF  # what the BBS keeps that the door does not use
    struct.pack_into("<H", record, 0, baud)

    def field(offset, width, text, length=None):
        data = text.encode("latin-1")[:width]
        record[offset] = len(data) if length is None else length
        record[offset + 1:offset + 1 + width] = data.ljust(width, b" ")

    field(layout["name"], 35, name)
    field(layout["location"], 25, "Springfield")
    field(layout["password"], 15, password, password_length)
    field(layout["data"], layout["phone"], data_phone)
    field(layout["home"], layout["phone"], home_phone)
    record[layout["flags"]:layout["flags"] + 4] = bytes([0x0F, 0xF0, 0x00, 0xFF])
    struct.pack_into("<H", record, layout["level"], 10)
    struct.pack_into("<H", record, layout["limit"], 30)
    struct.pack_into("<H", record, layout["user"], 42)
    return bytes(record[:size])


def upgrade(fields, level=100, limit=60, flags=(0xFF, 0, 0x55, 0xAA), phone=b"2175550142"):
    return bytes([fields]) + struct.pack("<HH", level, limit) + bytes(flags) + phone + b"\n"


def directory_record(number, name=b"John Caller", date=b"05-17-94", user=42):
    return (number.ljust(12, b" ")[:12] + bytes([len(name)]) + name.ljust(35, b" ") + date +
            struct.pack("<HH", user, 0))


CONFIG_EDGES = b"\r\n".join([
    b"sysopname John Smith",
    b"SYSOPNAME  John",
    b"% SYSOPNAME comment",
    b" LEADING blank",
    b"NOBLANK",
    b"",
    b"PORT 2.5",
    b"MODEMTIMEOUT 90.5",
    b"MAXATTEMPTS 99999999999999999999",
    b"WAITTIME -1e5",
    b"MODEMINIT atz|at&c1|",
    b"LOGSTYLE fd",
    b"AFLAG X-NNNNNN",
    b"EXITINFOPATH C:\\RA\\NODE1\\EXITINFO.BBS",
    b"BFLAG 10x-n",
    b"CFLAG NNNNNNNNNNNN",
    b"DFLAG ",
    b"AREACODE 217", b"AREACODE 309", b"AREACODE 312", b"AREACODE 815", b"AREACODE 618",
    b"AREACODE 773",
    b"QUICKPHONE homephone", b"QUICKPHONE dataphone", b"QUICKPHONE 5551234",
    b"EDITPHONE 2", b"EDITPHONE 0",
    b"YOURCODELD nostrip",
    b"LOCALDIAL whole",
    b"TRUNKPREFIX none",
    b"INTLPREFIX 00 ",
    b"COUNTRYCODE +44",
    b"NEVERDIAL 0900 tollfree",
    b"neverdial  1-900\tMOBILE ",
    b"USERDIR ",
    b"TWITLINE \xb0\xb1\xb2 gone \r mid-line CR",
]) + b"\r\n"

# The caller's answers of a visit seed: (prompt, kind, bytes), in the
# numbering of fuzz/visit_scenario.cpp.
MENU, NEW_NUMBER, CORRECT, LONG_DISTANCE, ENTER, PASSWORD, HIT_ANY_KEY, AFTER_CHAT = 1, 2, 3, 4, 5, \
    6, 7, 8
RAW, LINE, THE_PASSWORD, IAC_LINE, DROP, FREEZE = 0, 1, 2, 3, 4, 5
CONNECT, BUSY, NO_DIAL_TONE, VOICE, SILENCE, CONNECT_WITHOUT_CARRIER = range(6)
VERIFYING = [(MENU, LINE, b"1"), (LONG_DISTANCE, LINE, b"N"), (ENTER, LINE, b""),
             (PASSWORD, THE_PASSWORD, b"")]


def sized(data):
    return bytes([len(data)]) + data


# The file faults of switches D, in the numbering of fuzz/visit_scenario.h.
EXITINFO_MISSING, USERDIR_UNOPENABLE, BADNUMBER_UNOPENABLE, LOG_UNWRITABLE, DISK_FULL, \
    DIRECTORY_CONVERTED, STORED_MEANWHILE = range(1, 8)
LOCAL, TAIL_UPPER, TAIL_TWO_WORDS, TAIL_MISSING, NO_SYSOPNAME, MEANWHILE_DATA_PHONE = \
    0x08, 0x10, 0x20, 0x30, 0x40, 0x80
# The screen texts a directory change may come at (kScreens).
AT_MENU, AT_PASSWORD, AT_HIT_ANY_KEY = 0, 5, 6


def visit(a=0x08, b=0xB3, c=0x01, d=0, user_timeout=20, modem_timeout=20, wait_time=1,
          max_attempts=3, sec_level=50, time_limit=120, ld=(2300, 700),
          flags=((0x01, 0x02), (0, 0), (0, 0), (0, 0)), dials=(CONNECT,), tail=24,
          security=10, name=b"John Caller", password=b"SECRET", data_phone=b"555-123-4567",
          home_phone=b"(555)7654321", quick=b"", directory=(b"3095551234",),
          bad=b"%%% Tessaly 1.25R  -  Bad Number Control File %%%\r\n9995550000\r\n",
          size_limit=0, change_at=AT_PASSWORD, meanwhile=b"2125550000", sysop=(0, 0),
          steps=VERIFYING):
    """A visit seed; the defaults give a caller verified on the first call:
    SECLEVEL 50, TIMELIMIT 120, AFLAG X-NNNNNN, USERDIR and BADNUMBER, the
    data phone offered, one area code, 2400 bits/s."""
    out = bytes([a, b, c, d, user_timeout, modem_timeout, wait_time | max_attempts << 2])
    out += struct.pack("<HHHH", sec_level, time_limit, *ld)
    out += b"".join(bytes(pair) for pair in flags)
    out += bytes([len(dials)]) + bytes(dials)
    out += bytes([tail]) + struct.pack("<H", security)
    out += b"".join(sized(field) for field in (name, password, data_phone, home_phone, quick))
    out += bytes([len(directory)]) + b"".join(n.ljust(12, b" ") for n in directory)
    out += struct.pack("<H", size_limit) + bytes([change_at]) + meanwhile.ljust(12, b" ")
    out += (sized(bad) if d & 7 != BADNUMBER_UNOPENABLE else b"") + bytes(sysop)
    for prompt, kind, data in steps:
        out += bytes([prompt, kind]) + (sized(data) if kind in (RAW, LINE, IAC_LINE) else b"")
    return out


EDIT_PHONE_TWO = 0xB2
HIT_ANY_KEY_ON = 0x0A

SEEDS = {
    "config": {
        "example": open(os.path.join(HERE, "..", "examples", "ts.cfg"), "rb").read(),
        "edges": CONFIG_EDGES,
        "empty": b"",
    },
    "exit_info": {
        "upgrade": b"\x00" + upgrade(0x0F) + exit_info(),
        "longer_file": b"\x00" + upgrade(0x0F, phone=b"1-217-555-0142-9") + exit_info(600),
        "short_file": b"\x00" + upgrade(0x0F) + exit_info(400),
        "twit": b"\x00" + upgrade(0x01, level=0) + exit_info(password_length=20),
        "empty_file": b"\x00" + upgrade(0x0F),
        "one_short": b"\x00" + upgrade(0x0F) + exit_info(475),
        "ra2_upgrade": b"\x01" + upgrade(0x0F, phone=b"217-5550-142-99") +
                       exit_info(2363, layout=RA2),
        "ra2_one_more": b"\x00" + upgrade(0x0F) + exit_info(2364, layout=RA2),
        "ra2_cut": b"\x00" + upgrade(0x0F) + exit_info(2000, layout=RA2),
        "ra2_twit": b"\x01" + upgrade(0x01, level=0) + exit_info(2363, layout=RA2,
                                                                  password_length=30),
    },
    "phone_directory": {
        "two_records": b"\x01" + b"5550142\n" + directory_record(b"(217)555-0142") +
                       directory_record(b"  3095551234"),
        "stray_bytes": b"\x01" + b"2175550199\n" + directory_record(b"12175550199") + b"x" * 40,
        "blank_number": b"\x01" + b"5550000\n" + directory_record(b""),
        "missing": b"\x00" + b"2175550142\n",
        "added_meanwhile": b"\x03" + b"5550142\n" + bytes([60]) + directory_record(b"555-0142") +
                           directory_record(b"3095551234"),
        "added_elsewhere": b"\x03" + b"5550142\n" + bytes([60]) + directory_record(b"5550143") +
                           directory_record(b"3095551234")[:30],
    },
    "visit": {
        "verified": visit(),
        "hang_up_at_hit_any_key": visit(a=HIT_ANY_KEY_ON, steps=VERIFYING + [(HIT_ANY_KEY, DROP, b"")]),
        "ra2_new_number": visit(a=0x09, b=EDIT_PHONE_TWO, steps=[
            (MENU, LINE, b"e"), (NEW_NUMBER, LINE, b"555-1234-567-89"), (CORRECT, LINE, b"y"),
            (LONG_DISTANCE, LINE, b"n"), (ENTER, LINE, b""), (PASSWORD, THE_PASSWORD, b"")]),
        "typed_with_blanks": visit(b=EDIT_PHONE_TWO, steps=[
            (MENU, LINE, b"E"), (NEW_NUMBER, LINE, b"(555) 123-4567"), (CORRECT, LINE, b"Y"),
            (LONG_DISTANCE, LINE, b"Y"), (ENTER, LINE, b""), (PASSWORD, THE_PASSWORD, b"")]),
        # Numbers no BBS dials: refused at once, another number then taken.
        "emergency_typed": visit(b=EDIT_PHONE_TWO, steps=[
            (MENU, LINE, b"e"), (NEW_NUMBER, LINE, b"911 555 1234"), (CORRECT, LINE, b"y"),
            (NEW_NUMBER, LINE, b"555-765-4321"), (CORRECT, LINE, b"y")] + VERIFYING[1:]),
        "premium_listed": visit(data_phone=b"900-555-1212", steps=[(MENU, LINE, b"1"),
                                                                     (MENU, LINE, b"a")]),
        "busy_no_dial_tone_connect": visit(dials=(BUSY, NO_DIAL_TONE, CONNECT)),
        "silent_modem": visit(dials=(SILENCE, CONNECT_WITHOUT_CARRIER, SILENCE), modem_timeout=5),
        "voice": visit(dials=(VOICE,)),
        "bad_number": visit(bad=b"1234567\r\n"),
        "duplicate": visit(directory=(b"3095551234", b"555-123-4567")),
        "carrier_lost_at_menu": visit(steps=[(MENU, DROP, b"")]),
        "frozen_line_at_enter": visit(steps=VERIFYING[:2] + [(ENTER, FREEZE, b"")]),
        "wrong_passwords": visit(steps=VERIFYING[:3] + [(PASSWORD, LINE, b"guess")] * 3),
        "garbage": visit(steps=[(MENU, RAW, bytes(range(0, 24))), (MENU, IAC_LINE, b"\x01\x03\x18"),
                                (MENU, LINE, bytes(range(232, 255))), (MENU, LINE, b"1"),
                                (LONG_DISTANCE, IAC_LINE, b"\x1f"), (LONG_DISTANCE, LINE, b"n\x7f\x08n"),
                                (ENTER, LINE, b"\xff\xfb\x01"), (PASSWORD, THE_PASSWORD, b"")]),
        "twit_at_password": visit(sysop=(3, 5)),
        "chat_at_menu": visit(sysop=(1, 0), steps=[(AFTER_CHAT, LINE, b"1")] + VERIFYING[1:]),
        "long_distance_refused": visit(a=0x48, steps=[(MENU, LINE, b"1"), (LONG_DISTANCE, LINE, b"y")]),
        "name_with_line_ends": visit(name=b"John\r\nCaller\x1b[2J", a=0x18),
        "record_too_short": visit(tail=255),
        "local_verified": visit(d=LOCAL),
        "local_chat": visit(d=LOCAL, sysop=(1, 0)),
        "tail_upper_case": visit(d=TAIL_UPPER),
        "tail_two_words": visit(d=TAIL_TWO_WORDS),
        "tail_missing_config": visit(d=TAIL_MISSING),
        "no_sysopname": visit(d=NO_SYSOPNAME),
        "exitinfo_missing": visit(d=EXITINFO_MISSING),
        "userdir_unopenable": visit(d=USERDIR_UNOPENABLE),
        "badnumber_unopenable": visit(d=BADNUMBER_UNOPENABLE),
        "log_unwritable": visit(d=LOG_UNWRITABLE),
        "disk_full_at_store": visit(d=DISK_FULL, size_limit=76, directory=(b"3095551234",)),
        "disk_full_in_log": visit(d=DISK_FULL, size_limit=600),
        "converted_at_password": visit(d=DIRECTORY_CONVERTED,
                                       directory=(b"(309)5551234", b"212-555-0000")),
        "stored_meanwhile_same": visit(d=STORED_MEANWHILE | MEANWHILE_DATA_PHONE),
        "stored_meanwhile_other": visit(d=STORED_MEANWHILE, change_at=AT_HIT_ANY_KEY,
                                        a=HIT_ANY_KEY_ON,
                                        steps=VERIFYING + [(HIT_ANY_KEY, LINE, b"x")]),
    },
    "bad_numbers": {
        "entries": b"\x01" + b"2175550142\n" +
                   b"%%% Tessaly 1.25R  -  Bad Number Control File %%%\r\n5550142\r\n3095551234 \r\n",
        "lone_cr_end": b"\x01" + b"5551234\n" + b"8005550000\r",
        "blank_line": b"\x01" + b"5551234\n" + b"111\r\n\r\n222",
        "missing": b"\x00" + b"5551234\n",
        # A created file passes the number even when its title would match.
        "missing_title_number": b"\x00" +
                                b"%%% Tessaly 1.25R  -  Bad Number Control File %%%\n",
        "empty_file": b"\x01" + b"5551234\n",
    },
}


def main(corpus):
    for target, seeds in SEEDS.items():
        folder = os.path.join(corpus, target)
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        for name, data in seeds.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "corpus"))
