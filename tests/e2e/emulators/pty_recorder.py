#!/usr/bin/env python3
"""Runs a program on a pseudo-terminal of its own between the terminal it is
started in (a terminal emulator) and the program, passing every byte through
unchanged and keeping a log of both directions for the test to read.

    pty_recorder.py LOG -- PROGRAM [ARG...]

The log is a series of records: one byte of kind (T: the terminal's TERM,
I: bytes the terminal sent, O: bytes the program wrote, X: the program ended,
with its status in decimal), four bytes of length (big-endian) and the bytes. The window size of
the outer terminal is passed on, at the start and on every change.
"""
import errno
import fcntl
import os
import select
import signal
import struct
import sys
import termios
import tty


def main():
    if len(sys.argv) < 4 or sys.argv[2] != "--":
        sys.stderr.write(__doc__)
        return 2
    log = open(sys.argv[1], "ab", buffering=0)

    def record(kind, data):
        log.write(kind + struct.pack(">I", len(data)) + data)

    def copy_size(fd):
        try:
            size = fcntl.ioctl(0, termios.TIOCGWINSZ, b"\0" * 8)
            fcntl.ioctl(fd, termios.TIOCSWINSZ, size)
        except OSError:
            pass

    record(b"T", os.environ.get("TERM", "").encode())
    pid, master = os.forkpty()
    if pid == 0:
        try:
            os.execvp(sys.argv[3], sys.argv[3:])
        finally:
            os._exit(127)
    copy_size(master)

    def on_winch(*_):
        copy_size(master)
        os.kill(pid, signal.SIGWINCH)

    signal.signal(signal.SIGWINCH, on_winch)
    tty.setraw(0)
    status = None
    while True:
        try:
            ready, _, _ = select.select([0, master], [], [])
        except InterruptedError:
            continue
        if 0 in ready:
            data = os.read(0, 4096)
            if data:
                record(b"I", data)
                os.write(master, data)
        if master in ready:
            try:
                data = os.read(master, 65536)
            except OSError as e:
                if e.errno != errno.EIO:
                    raise
                data = b""
            if not data:
                break
            record(b"O", data)
            os.write(1, data)
    _, raw = os.waitpid(pid, 0)
    status = os.waitstatus_to_exitcode(raw) if hasattr(os, "waitstatus_to_exitcode") else raw >> 8
    record(b"X", str(status).encode())
    return 0


if __name__ == "__main__":
    sys.exit(main())
