#!/usr/bin/env bash
# Runs tessaly on the example set-up: a test caller at 2400 bits/s on a
# simulated Hayes modem behind a network serial port on this machine. The
# caller picks their data phone, is called back and gives the password;
# watch it on the local screen, or break in with F1, F2 or F10. Afterwards
# it shows what the caller saw, the caller record before and after, the
# phone directory and the log.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh

work=build/demo
rm -rf "$work" && mkdir -p "$work"
cp examples/ts.cfg examples/*.txt "$work"/
/usr/bin/python3 examples/make_exitinfo.py "$work/exitinfo.bbs" --security 10 --time-limit 30 \
  --flags 02000100
cp "$work/exitinfo.bbs" "$work/exitinfo.before"
/usr/bin/python3 examples/test_modem.py --port-file "$work/modem.port" \
  --script examples/demo_caller.json --dials connect --transcript "$work/caller.txt" &
modem=$!
for _ in $(seq 100); do [ -s "$work/modem.port" ] && break; sleep 0.05; done

cd "$work"
set +e
TESSALY_COM1="rfc2217://127.0.0.1:$(cat modem.port)" ../door/tessaly
level=$?
set -e
wait "$modem" || true

echo
echo "tessaly ended with ERRORLEVEL $level"
echo
echo "--- what the caller saw"
tr -d '\r' < caller.txt
echo
echo
/usr/bin/python3 - exitinfo.before exitinfo.bbs phone.dir <<'PY'
import os
import struct
import sys

before, after, directory = sys.argv[1:4]


def caller(path):
    with open(path, "rb") as f:
        record = f.read(476)
    flags = " ".join(set + ":" + "".join("X" if byte >> bit & 1 else "-" for bit in range(8))
                     for set, byte in zip("ABCD", record[361:365]))
    return (struct.unpack_from("<H", record, 373)[0], struct.unpack_from("<H", record, 435)[0],
            flags)


print("--- the caller record (EXITINFO.BBS)")
print(f"{'':8} {'security':>8} {'time':>5}  flags (1 to 8)")
for label, path in (("before", before), ("after", after)):
    level, minutes, flags = caller(path)
    print(f"{label:8} {level:8} {minutes:5}  {flags}")
print()
print("--- the phone directory (USERDIR)")
if not os.path.exists(directory):
    print("(no record: the number was not stored)")
else:
    with open(directory, "rb") as f:
        data = f.read()
    for offset in range(0, len(data) - 59, 60):
        record = data[offset:offset + 60]
        name = record[13:13 + min(record[12], 35)].decode("latin-1")
        number = record[:12].decode("latin-1").rstrip()
        added = record[48:56].decode("latin-1")
        user = struct.unpack_from("<H", record, 56)[0]
        print(f"{number:12}  {name}  added {added}  user record {user}")
PY
echo
echo "--- the log (tessaly.log)"
tr -d '\r' < tessaly.log
echo
echo "--- the files are in $(pwd)"
