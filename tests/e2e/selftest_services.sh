#!/usr/bin/env bash
# Checks the services that each end-to-end journey runs in, without the program:
# X answers and shows a window, sound played to the null sink is recorded and measured,
# a printed PDF keeps its text, the stand-in browser records addresses, and nothing is left
# running afterwards. Run it by hand after changing ./test or harness.py.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../../test
source "$here/../../test"
set -euo pipefail

fails=0
pass() { printf 'ok: %s\n' "$*"; }
fail() { printf 'FAILED: %s\n' "$*"; fails=$((fails + 1)); }
harness() { /usr/bin/python3 -c "import sys; sys.path.insert(0, '$here'); import harness; $1"; }

trap stop_services EXIT
start_services
dir=$svc_dir
pids=("${svc_pids[@]}")
work=$dir/selftest
mkdir -p "$work"
export QUAVERO_TEST_ARTIFACTS=$work
printf 'DISPLAY=%s PULSE_SERVER=%s CUPS_SERVER=%s\n' "$DISPLAY" "$PULSE_SERVER" "$CUPS_SERVER"

# X: a client's window is found by its exact title, has a size, and can be photographed.
xmessage -title 'Self Test (1)' -default okay 'hello' &
xm=$!
if wid=$(harness "print(harness.wait_window('Self Test (1)', 10))"); then
  pass "window found by exact title ($wid)"
  geo=$(harness "print(harness.geometry($wid))")
  [[ $geo =~ ^\(-?[0-9]+,\ -?[0-9]+,\ [1-9][0-9]*,\ [1-9][0-9]*\)$ ]] \
    && pass "geometry $geo" || fail "geometry '$geo'"
  [ -z "$(harness "print(harness.find_windows('Self Test'))" | tr -d '[]')" ] \
    && pass "a title is matched whole, not in part" || fail "partial title matched"
  harness "harness.screenshot('x.png', $wid)" && [ -s "$work/x.png" ] \
    && pass "screenshot" || fail "screenshot"
  harness "harness.key($wid, 'Return')" || fail "key press"
  # xmessage's default button answers Return: a synthetic key really arrives.
  harness "harness.wait_until(lambda: not harness.find_windows('Self Test (1)'), 5)" \
    && pass "a key press reaches the focused window" || fail "key press had no effect"
else
  fail "no xmessage window"
fi
kill "$xm" 2>/dev/null || true
wait "$xm" 2>/dev/null || true

# A click at window coordinates lands on the button there: xmessage exits with its value.
xmessage -title 'Self Test (2)' -buttons okay:3 'click me' &
xm=$!
harness "
import re
w = harness.wait_window('Self Test (2)', 10)
x, y, _, _ = harness.geometry(w)
# The button is the last child window: its size, then its place on the screen.
m = re.findall(r'(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)',
               harness.run(['xwininfo', '-tree', '-id', str(w)]))[-1]
bw, bh, bx, by = map(int, m)
harness.click(w, bx - x + bw // 2, by - y + bh // 2)
" || fail "click helper"
rc=0
timeout 10 tail --pid="$xm" -f /dev/null || true
wait "$xm" || rc=$?
[ "$rc" = 3 ] && pass "a click lands at window coordinates" || fail "xmessage ended with $rc"

# Sound: a tone played to the default sink is heard on both channels; afterwards silence.
harness "harness.make_sine_wav('$work/sine.wav', 4)"
paplay "$work/sine.wav" &
pa=$!
sleep 0.5
rms=$(harness "p = harness.record(1.5, '$work/rec.wav'); \
print(*harness.rms_db(p), harness.rough_frequency(p))")
wait "$pa" || fail "paplay failed"
read -r l r f <<<"$rms"
awk -v l="$l" -v r="$r" 'BEGIN { exit !(l > -15 && r > -15) }' \
  && pass "tone recorded at $l / $r dB" || fail "tone levels $l / $r dB"
[ "$f" -ge 380 ] && [ "$f" -le 500 ] && pass "tone near 440 Hz ($f)" || fail "frequency $f"
read -r l r <<<"$(harness "print(*harness.rms_db(harness.record(1, '$work/sil.wav')))")"
[ "$l" = -inf ] && [ "$r" = -inf ] && pass "silence is -inf dB" || fail "silence $l / $r dB"

# Printing: the default queue is ours and a PDF job keeps its text.
[ "$(lpstat -d)" = "system default destination: QuaveroPDF" ] \
  && pass "default printer QuaveroPDF" || fail "default printer: $(lpstat -d 2>&1)"
cat >"$work/page.ps" <<'EOF'
%!PS
/Helvetica findfont 14 scalefont setfont
72 720 moveto (Quavero self test: printed words) show
showpage
EOF
gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pdfwrite -sOutputFile="$work/page.pdf" "$work/page.ps"
lp "$work/page.pdf" >/dev/null
if job=$(harness "print(harness.wait_printed_job([], 30))"); then
  text=$(harness "print(harness.pdf_text('$job'))")
  [[ $text == *"Quavero self test: printed words"* ]] \
    && pass "printed PDF text extracts ($job)" || fail "printed text: '$text'"
else
  fail "no print job arrived"
fi
# A plain text file prints too (its text comes out in texttopdf's own glyph codes).
before=$(harness "print(repr(harness.printed_jobs()))")
printf 'plain text\n' >"$work/plain.txt"
lp "$work/plain.txt" >/dev/null
harness "from pathlib import PosixPath; harness.wait_printed_job($before, 30)" \
  && pass "a text file prints" || fail "text file did not print"

# Browser: both ways a program may ask the desktop land in the log, the address unchanged.
gio open 'https://example.com/?a=b&c=d' 2>/dev/null || fail "gio open failed"
harness "harness.wait_browser_address(0)" >/dev/null || true
xdg-open 'http://example.org/search?q=x+y' 2>/dev/null || fail "xdg-open failed"
harness "harness.wait_browser_address(1)" >/dev/null || true
expected=$'https://example.com/?a=b&c=d\nhttp://example.org/search?q=x+y'
[ "$(cat "$QUAVERO_TEST_BROWSER_LOG")" = "$expected" ] \
  && pass "browser log holds both addresses" || fail "browser log: $(cat "$QUAVERO_TEST_BROWSER_LOG")"

# Teardown: every service process gone, the folder removed.
stop_services
trap - EXIT
left=0
for p in "${pids[@]}"; do kill -0 "$p" 2>/dev/null && left=1; done
[ "$left" = 0 ] && pass "every service stopped" || fail "a service is still running"
[ ! -e "$dir" ] && pass "service folder removed" || fail "$dir is still there"

# Side by side: runs started at the same moment each get an X server, a bare one, a sound
# server and a bus of their own, as the journeys under ctest do.
side=$(mktemp -d)
for i in 1 2 3 4 5 6; do
  "$here/../../scripts/with-test-services.sh" sh -c 'xdpyinfo >/dev/null && pactl info >/dev/null &&
    echo "$DISPLAY $QUAVERO_TEST_BARE_DISPLAY $PULSE_SERVER $DBUS_SESSION_BUS_ADDRESS"' \
    >"$side/$i" 2>"$side/$i.err" &
done
wait
words=$(cat "$side"/[1-6] | wc -w)
distinct=$(cat "$side"/[1-6] | tr ' ' '\n' | sort -u | wc -l)
[ "$words" = 24 ] && [ "$distinct" = 24 ] \
  && pass "six runs at once: $distinct displays, sound servers and buses, none shared" \
  || fail "six runs at once: $words values, $distinct distinct: $(cat "$side"/*)"
rm -rf "$side"

echo "$fails failure(s)"
[ "$fails" = 0 ]
