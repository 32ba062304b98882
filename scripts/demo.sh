#!/usr/bin/env bash
# Runs tessaly on the example set-up: a test caller at 2400 bits/s on a
# simulated Hayes modem behind a network serial port on this machine. The
# caller picks their data phone, is called back and gives the password;
# watch it on the local screen, or break in with F1, F2 or F10.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh

work=build/demo
rm -rf "$work" && mkdir -p "$work"
cp examples/ts.cfg examples/*.txt "$work"/
/usr/bin/python3 examples/make_exitinfo.py "$work/exitinfo.bbs"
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
echo "tessaly ended with ERRORLEVEL $level"
echo "--- tessaly.log"; cat tessaly.log
echo "--- EXITINFO.BBS and the phone directory are in $(pwd)"
