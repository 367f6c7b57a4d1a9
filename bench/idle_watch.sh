#!/usr/bin/env bash
# The idle editor with its save file watched: veldrin on a pseudo-terminal,
# the main screen shown, nothing pressed for a few seconds. What it costs the
# machine (CPU time, from /proc) and the terminal (bytes written) while
# nothing happens must be nothing; then a game stand-in saves once and the
# party list must be redrawn (bytes arrive), so that the quiet was not a
# dead program's.
#   bench/idle_watch.sh [BUILD_DIR]   (default: build/default; builds nothing)
# $VELDRIN_IDLE_SECONDS sets the quiet time (default 5).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/default}" && pwd)
veldrin=$build/app/veldrin
sample=$build/sample
for f in "$veldrin" "$sample/SAVEGAME.DBS" "$sample/SCENARIO.DBS"; do
  [ -e "$f" ] || { echo "missing $f: build first (cmake --build --preset default)" >&2; exit 1; }
done
work=$(mktemp -d "${VELDRIN_BENCH_DIR:-$root/build}/bench-idle.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$sample/SAVEGAME.DBS" "$sample/SCENARIO.DBS" "$work/"

python3 - "$veldrin" "$work" "${VELDRIN_IDLE_SECONDS:-5}" <<'PY'
import os, pty, select, sys, time

veldrin, work, quiet = sys.argv[1], sys.argv[2], float(sys.argv[3])
pid, fd = pty.fork()
if pid == 0:
    os.chdir(work)
    os.environ.update({"TERM": "xterm", "LINES": "25", "COLUMNS": "80"})
    os.execv(veldrin, [veldrin, "SAVEGAME.DBS"])

import fcntl, struct, termios
fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))

def read_for(seconds):
    got, end = b"", time.monotonic() + seconds
    while (left := end - time.monotonic()) > 0:
        r, _, _ = select.select([fd], [], [], left)
        if r:
            try:
                got += os.read(fd, 65536)
            except OSError:
                break
    return got

def cpu_ms():
    fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) * 1000 / os.sysconf("SC_CLK_TCK")

screen = b""
deadline = time.monotonic() + 20
answered = False
while b"FILENAME:" not in screen and time.monotonic() < deadline:
    screen += read_for(0.2)
    if not answered and b"save file" in screen:
        os.write(fd, b"\r")  # the prompt holds the name given
        answered = True
if b"FILENAME:" not in screen:
    print("the main screen never came", file=sys.stderr)
    sys.exit(1)
read_for(0.5)  # the first frame settles
cpu_before = cpu_ms()
quiet_bytes = len(read_for(quiet))
cpu_idle = cpu_ms() - cpu_before

# One save of the game: the party list must follow it.
save = os.path.join(work, "SAVEGAME.DBS")
data = bytearray(open(save, "rb").read())
data[len(data) - 5 * 584: len(data) - 5 * 584 + 6] = b"ZORAN\0"
tmp = save + ".GAME"
open(tmp, "wb").write(data)
os.rename(tmp, save)
after = read_for(3)
os.write(fd, b"\x1b")
read_for(1)
try:
    os.kill(pid, 9)
except ProcessLookupError:
    pass

print(f"BENCH\tidle editor, save watched: CPU over {quiet:g} s\t{cpu_idle:.0f} ms\t-\t{cpu_idle:.0f}\t10")
print(f"BENCH\tidle editor, save watched: bytes to the terminal over {quiet:g} s\t{quiet_bytes} bytes\t-\t{quiet_bytes}\t0")
print(f"BENCH\ta game save redrawn within 3 s (0 = redrawn)\t{0 if b'ZORAN' in after else 1}\t-\t{0 if b'ZORAN' in after else 1}\t0")
PY
