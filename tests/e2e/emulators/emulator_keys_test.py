#!/usr/bin/env python3
"""veldrin in a real terminal emulator on a virtual X display, driven by real
key events, its screen read back from what it wrote.

    emulator_keys_test.py EMULATOR VELDRIN SAMPLE_DIR

EMULATOR is xterm, urxvt, st or mlterm, each run with its default settings
and its own TERM. Between the emulator and veldrin sits pty_recorder.py,
which logs both directions; the program's output is replayed into a terminal
model (pyte) to see the screen. Keys go in through the X server's test
extension (xdotool key), as a keyboard's would, NumLock included.

Exits 0 when every check holds, 1 on the first that does not, and 77
(skipped) when the display or the emulator cannot run here, saying why.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

SKIP = 77
HERE = os.path.dirname(os.path.abspath(__file__))


def skip(reason):
    print("SKIPPED: " + reason)
    sys.exit(SKIP)


try:
    import pyte
except ImportError:
    # A python3 of its own (a virtualenv, pyenv) may not see Debian's modules.
    if sys.executable != "/usr/bin/python3" and os.path.exists("/usr/bin/python3"):
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    skip("the terminal model pyte is not installed (Debian package python3-pyte)")


class Failure(Exception):
    pass


# The TERM each emulator sets by default.
OWN_TERM = {"xterm": "xterm", "urxvt": "rxvt-unicode-256color", "st": "st-256color",
            "mlterm": "mlterm"}

# How each emulator is started: 80 x 25, everything else its defaults.
EMULATORS = {
    "xterm": ["xterm", "-geometry", "80x25", "-e"],
    "urxvt": ["urxvt", "-geometry", "80x25", "-e"],
    "st": ["stterm", "-g", "80x25", "-e"],
    "mlterm": ["mlterm", "--geometry=80x25", "-e"],
}


class Screen(pyte.Screen):
    """pyte's screen, with the repeat of the last character (REP, CSI n b)
    that ncurses sends where terminfo offers it."""

    def __init__(self, columns, lines):
        super().__init__(columns, lines)
        self.last_char = " "

    def draw(self, data):
        if data:
            self.last_char = data[-1]
        super().draw(data)

    def repeat_last(self, count=1, *args, **kwargs):
        self.draw(self.last_char * max(count, 1))


class Stream(pyte.ByteStream):
    csi = dict(pyte.ByteStream.csi, b="repeat_last")


class Display:
    """An Xvfb server of its own."""

    def __init__(self):
        if shutil.which("Xvfb") is None:
            skip("Xvfb is not installed (Debian package xvfb)")
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        deadline = time.time() + 15
        os.set_blocking(read_end, False)
        while time.time() < deadline and not number.endswith(b"\n"):
            try:
                chunk = os.read(read_end, 16)
                if not chunk:
                    break
                number += chunk
            except BlockingIOError:
                if self.process.poll() is not None:
                    break
                time.sleep(0.02)
        os.close(read_end)
        if not number.strip():
            self.close()
            skip("the virtual display (Xvfb) did not start")
        self.name = ":" + number.decode().strip()
        self.num_lock = False

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait()


class Session:
    """veldrin on the sample game in one emulator window."""

    def __init__(self, display, emulator, veldrin, sample, workdir):
        self.display = display
        self.env = dict(os.environ)
        self.env.update({"DISPLAY": display.name, "HOME": workdir, "LANG": "C.UTF-8",
                         "LC_ALL": "C.UTF-8"})
        for name in ("TERM", "COLUMNS", "LINES", "NO_COLOR", "TMUX", "STY"):
            self.env.pop(name, None)
        self.game = os.path.join(workdir, "game")
        os.makedirs(self.game)
        for name in ("SAVEGAME.DBS", "SCENARIO.DBS"):
            shutil.copy(os.path.join(sample, name), self.game)
        self.log_path = os.path.join(workdir, "pty.log")
        open(self.log_path, "wb").close()
        command = EMULATORS[emulator] + [
            sys.executable, os.path.join(HERE, "pty_recorder.py"), self.log_path, "--",
            veldrin, "savegame.dbs"]
        self.process = subprocess.Popen(command, cwd=self.game, env=self.env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.screen = Screen(80, 25)
        self.stream = Stream(self.screen)
        self.offset = 0
        self.inputs = 0  # input records seen
        self.output_time = time.time()
        self.input_time = time.time()
        self.exit_status = None
        self.term = None
        self.output = b""

    # --- the recording --------------------------------------------------------
    def poll(self):
        with open(self.log_path, "rb") as f:
            f.seek(self.offset)
            data = f.read()
        at = 0
        while at + 5 <= len(data):
            kind = data[at:at + 1]
            (length,) = struct.unpack(">I", data[at + 1:at + 5])
            if at + 5 + length > len(data):
                break
            body = data[at + 5:at + 5 + length]
            if kind == b"O":
                self.stream.feed(body)
                self.output += body
                self.output_time = time.time()
            elif kind == b"I":
                self.inputs += 1
                self.input_time = time.time()
            elif kind == b"T":
                self.term = body.decode()
            elif kind == b"X":
                self.exit_status = int(body)
            at += 5 + length
        self.offset += at

    def snapshot(self):
        """The screen's text rows, the cursor (None when hidden) and every
        cell's colours and attributes."""
        self.poll()
        c = self.screen.cursor
        looks = tuple(tuple((cell.fg, cell.bg, cell.bold, cell.reverse, cell.underscore)
                            for cell in (self.screen.buffer[row][col] for col in range(80)))
                      for row in range(25))
        return (tuple(self.screen.display), None if c.hidden else (c.x, c.y), looks)

    def text(self):
        return "\n".join(line.rstrip() for line in self.snapshot()[0])

    def wait(self, done, timeout=5.0):
        deadline = time.time() + timeout
        while True:
            self.poll()
            if done():
                return True
            if time.time() > deadline or self.exit_status is not None:
                return done()
            time.sleep(0.01)

    def wait_for_text(self, text, timeout=5.0):
        return self.wait(lambda: text in self.text(), timeout)

    def settle(self, inputs_before, quiet=0.12, timeout=5.0):
        """Waits until the key's bytes reached the program, it answered them
        (every key given to press() changes the screen) and it has been quiet
        since: it answers a key within a few milliseconds, so a busy machine
        only makes the wait longer."""
        self.wait(lambda: self.inputs > inputs_before, 15.0)
        self.wait(lambda: self.output_time > self.input_time, 15.0)
        self.wait(lambda: time.time() - max(self.output_time, self.input_time) > quiet, timeout)
        return self.snapshot()

    # --- keys -------------------------------------------------------------------
    def focus(self):
        ids = []
        deadline = time.time() + 15
        while not ids and time.time() < deadline:
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "."],
                                   env=self.env, capture_output=True, text=True)
            ids = found.stdout.split()
            if not ids:
                time.sleep(0.05)
        if not ids:
            raise Failure("the emulator's window did not appear")
        for wid in ids:
            subprocess.run(["xdotool", "windowfocus", "--sync", wid], env=self.env,
                           capture_output=True, timeout=10)

    def key(self, name):
        subprocess.run(["xdotool", "key", name], env=self.env, check=True, timeout=10)

    def press(self, name):
        """One key that changes the screen; returns the screen once the
        program has answered it."""
        before = self.inputs
        self.key(name)
        return self.settle(before)

    def running(self):
        self.poll()
        return self.exit_status is None

    def num_lock(self, on):
        # The display starts with NumLock off; only these presses change it.
        if self.display.num_lock != on:
            self.key("Num_Lock")
            self.display.num_lock = on

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()


def diff(expected, actual):
    lines = []
    for row, (a, b) in enumerate(zip(expected[0], actual[0]), 1):
        if a != b:
            lines.append("row %2d expected |%s|\n       got      |%s|" % (row, a.rstrip(), b.rstrip()))
    if expected[1] != actual[1]:
        lines.append("cursor expected %s, got %s" % (expected[1], actual[1]))
    for row, (a, b) in enumerate(zip(expected[2], actual[2]), 1):
        columns = [col + 1 for col, (x, y) in enumerate(zip(a, b)) if x != y]
        if columns:
            lines.append("row %2d colours differ in columns %s" % (row, columns[:12]))
    return "\n".join(lines)


def check(condition, message):
    if not condition:
        raise Failure(message)


def open_session(display, emulator, veldrin, sample, workdir):
    s = Session(display, emulator, veldrin, sample, workdir)
    if not s.wait_for_text("(enter alone exits)", 15):
        raise Failure("no save-file prompt; screen:\n" + s.text())
    check(s.term == OWN_TERM[emulator], "TERM is %r, not %s's own" % (s.term, emulator))
    s.focus()
    s.press("Return")
    if not s.wait_for_text("SAFE EDITING"):
        raise Failure("no main screen; screen:\n" + s.text())
    return s


# Keys of a PC keyboard that have no command on the main screen: the screen
# must stay as it is and the program keep running (most beep).
def main_screen_idle_keys(emulator):
    keys = ["Up", "Down", "Left", "Right", "Home", "End", "Prior", "Next", "Insert", "Delete"]
    keys += ["F%d" % n for n in range(2, 13)]
    keys += ["alt+" + k for k in ("Up", "Down", "Left", "Right", "Home", "End", "Prior", "Next",
                                  "Insert", "Delete", "F1", "F2", "F5", "F10", "F11", "F12")]
    keys += ["ctrl+" + k for k in ("Up", "Down", "Left", "Right", "Home", "End", "Prior", "Next",
                                   "Insert", "Delete")]
    # mlterm keeps Ctrl+F1 and Ctrl+F2 for itself (a new window, a new pty).
    if emulator != "mlterm":
        keys += ["ctrl+F1", "ctrl+F2"]
    keys += ["shift+" + k for k in ("Up", "Down", "Left", "Right", "Home", "End", "Prior", "Next",
                                    "Delete", "Tab")]
    # mlterm splits its window on Shift+F1 and Shift+F2.
    if emulator != "mlterm":
        keys += ["shift+F1", "shift+F2"]
    keys += ["ctrl+alt+Up", "ctrl+alt+Left", "alt+shift+Up"]
    keys += ["alt+%s" % c for c in "234567890"] + ["alt+a", "alt+q", "alt+x", "alt+z", "alt+minus",
                                                 "alt+equal", "alt+bracketleft", "alt+comma"]
    keys += ["alt+BackSpace", "alt+Tab", "BackSpace", "Tab", "7", "8", "9", "0", "Menu",
             "Scroll_Lock"]
    # mlterm sends Pause as text of its own (a file transfer's cancel).
    if emulator != "mlterm":
        keys.append("Pause")
    # mlterm sends Alt+Enter as a plain CR: the Enter key, which is bound.
    if emulator != "mlterm":
        keys.append("alt+Return")
    return keys


KEYPAD_NAVIGATION = ["KP_Up", "KP_Down", "KP_Left", "KP_Right", "KP_Home", "KP_End", "KP_Prior",
                     "KP_Next", "KP_Insert", "KP_Delete", "KP_Begin", "KP_Add", "KP_Subtract",
                     "KP_Multiply", "KP_Divide", "alt+KP_Up", "alt+KP_Next", "ctrl+KP_Left"]


def idle_keys_change_nothing(s, keys):
    """Each key, then Ctrl-E (safe editing off) as the mark that every key
    before it was read: the screen must be the main screen with only that
    change. Ctrl-E again puts the main screen back."""
    main = s.snapshot()
    toggled = s.press("ctrl+e")
    check(toggled != main, "Ctrl-E changed nothing on the main screen")
    check(s.press("ctrl+e") == main, "Ctrl-E twice is not the main screen again")
    for start in range(0, len(keys), 8):
        group = keys[start:start + 8]
        for k in group:
            s.key(k)
        s.key("ctrl+e")
        s.wait(lambda: s.snapshot() == toggled, 5)
        now = s.snapshot()
        check(s.running(), "the program ended among %s" % group)
        check(now == toggled, "one of %s changed the main screen:\n%s" % (group, diff(toggled, now)))
        s.key("ctrl+e")
        check(s.wait(lambda: s.snapshot() == main), "Ctrl-E did not put the main screen back")


def test_idle_keys_arrows_and_keypad(display, emulator, veldrin, sample, workdir):
    s = open_session(display, emulator, veldrin, sample, workdir)
    try:
        original = open(os.path.join(sample, "SAVEGAME.DBS"), "rb").read()
        s.num_lock(False)
        idle_keys_change_nothing(s, main_screen_idle_keys(emulator) + KEYPAD_NAVIGATION)

        # NumLock on: the keypad's digits are digits. 7 to 0 and the point have
        # no command here; 1 opens the first character.
        s.num_lock(True)
        idle_keys_change_nothing(s, ["KP_Home", "KP_Up", "KP_Prior", "KP_Insert", "KP_Delete"])
        main = s.snapshot()
        s.press("KP_End")
        check(s.wait_for_text("STRENGTH"), "keypad 1 with NumLock did not open slot 1:\n" + s.text())

        # The statistics screen: arrows move the highlight, the keypad's
        # arrows too with NumLock off; Alt+arrows are keys without a command
        # there, which open the value editor (as any such key), never leave.
        stats = s.snapshot()
        down = s.press("Down")
        check(down != stats, "Down did not move the highlight")
        check(s.press("Up") == stats, "Up did not move it back")
        s.press("KP_Down")  # NumLock on: the digit 2 opens the value editor
        editing = s.snapshot()
        check(editing != stats and "STRENGTH" in s.text(), "keypad 2 with NumLock did not edit")
        check(s.press("Escape") == stats, "Esc did not end the edit:\n" + diff(stats, s.snapshot()))
        s.num_lock(False)
        check(s.press("KP_Down") == down, "keypad Down did not move the highlight:\n" +
              diff(down, s.snapshot()))
        check(s.press("KP_Up") == stats, "keypad Up did not move it back")
        for k in ("alt+Down", "alt+Up", "alt+Next", "alt+Left"):
            now = s.press(k)
            check(s.running() and "STRENGTH" in s.text(), "%s left the statistics screen" % k)
            check(now[1] is not None, "%s did not open the value editor" % k)
            check(s.press("Escape") == stats, "after %s Esc did not end the edit" % k)
        for k in ("Right", "Left", "KP_Right", "KP_Left"):
            s.press(k)
        check(s.snapshot() == stats, "Right and Left did not come back:\n" + diff(stats, s.snapshot()))

        # (The main screen comes back with the cursor and the blank cells as
        # the character's screens left them: its text is what is compared.)
        s.press("Escape")
        check(s.wait(lambda: s.snapshot()[0] == main[0]),
              "Esc did not go back to the main screen:\n" + diff(main, s.snapshot()))
        s.key("Escape")
        check(s.wait(lambda: s.exit_status is not None), "Esc did not end the program")
        check(s.exit_status == 0, "exit status %s" % s.exit_status)
        check(open(os.path.join(s.game, "SAVEGAME.DBS"), "rb").read() == original,
              "the save file changed")
    finally:
        s.num_lock(False)
        s.close()


def function_key_run(display, emulator, veldrin, sample, workdir, name_of):
    """The statistics screen of slot 1 through F1 .. F10 (as name_of(n)
    gives each); the screen after each key, and the save file at the end."""
    s = open_session(display, emulator, veldrin, sample, workdir)
    try:
        s.press("1")
        check(s.wait_for_text("STRENGTH"), "1 did not open slot 1")
        shots = [("main", s.snapshot())]
        for n in range(1, 11):
            shots.append(("F%d" % n, s.press(name_of(n))))
            check(s.running(), "%s ended the program" % name_of(n))
            if n == 1:
                s.press("space")  # leaves the help page
            elif n in (2, 9):
                s.press("Escape")  # ends the value edit they opened
            elif n == 10:
                s.press("Escape")  # leaves the identity screen
            else:
                s.press("Down")  # the next field for the next number
            shots.append(("after F%d" % n, s.snapshot()))
        s.press("Escape")
        s.key("Escape")
        check(s.wait(lambda: s.exit_status is not None), "Esc did not end the program")
        check(s.exit_status == 0, "exit status %s" % s.exit_status)
        return shots, open(os.path.join(s.game, "SAVEGAME.DBS"), "rb").read()
    finally:
        s.close()


def test_alt_digits_are_function_keys(display, emulator, veldrin, sample, workdir):
    f_shots, f_file = function_key_run(display, emulator, veldrin, sample,
                                       os.path.join(workdir, "f"), lambda n: "F%d" % n)
    help_page = "\n".join(f_shots[1][1][0])
    check("General Help:" in help_page, "F1 did not show the help page:\n" + help_page)
    check(f_file != open(os.path.join(sample, "SAVEGAME.DBS"), "rb").read(),
          "F3 .. F8 stored nothing")
    alt_shots, alt_file = function_key_run(display, emulator, veldrin, sample,
                                           os.path.join(workdir, "alt"),
                                           lambda n: "alt+%d" % (n % 10))
    for (what, f), (_, alt) in zip(f_shots, alt_shots):
        check(f == alt, "Alt+digit differs from F-key at %s:\n%s" % (what, diff(f, alt)))
    check(f_file == alt_file, "Alt+digits left another save file than F1 .. F10")


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in EMULATORS:
        sys.stderr.write(__doc__)
        return 2
    emulator, veldrin, sample = sys.argv[1:]
    program = EMULATORS[emulator][0]
    for tool in (program, "xdotool"):
        if shutil.which(tool) is None:
            skip("%s is not installed (scripts/ensure-deps installs it as root)" % tool)
    display = Display()
    workdir = tempfile.mkdtemp(prefix="vd-emulator-%s-" % emulator)
    failed = False
    try:
        for test in (test_idle_keys_arrows_and_keypad, test_alt_digits_are_function_keys):
            started = time.time()
            directory = os.path.join(workdir, test.__name__)
            os.makedirs(directory)
            try:
                test(display, emulator, veldrin, sample, directory)
                print("%s %s: ok (%.1f s)" % (emulator, test.__name__, time.time() - started))
            except Failure as e:
                failed = True
                print("%s %s: FAILED\n%s" % (emulator, test.__name__, e))
    finally:
        display.close()
        if not failed:
            shutil.rmtree(workdir, ignore_errors=True)
        else:
            print("recordings kept in " + workdir)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
