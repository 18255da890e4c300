"""console_pty.py [--says TEXT] [--typed LINES] NAME COLUMNS ROWS SECONDS WINE PROGRAM [ARGS...]: a
Windows program under Wine on a pseudo-terminal, as a person in a terminal sees it. With --typed,
the terminal already shows LINES lines (a prompt and a command line that wrapped, or a screen full
of them) and the program starts on the row below. After SECONDS it gets a Ctrl-C typed, as a person
ends a view. What reached the terminal is played on a small screen model and checked: UTF-8 with
no double encoding, no escape sequence shown as text, the view redrawn in place (the terminal
scrolled by no more than the typed lines, none of the view scrolled away), its two panels drawn,
and nothing of it left at the end; or, with --says, that the terminal shows TEXT (a message or a
summary line) as written."""
import os
import pty
import re
import select
import signal
import struct
import sys
import termios
import fcntl
import time

says = None
if sys.argv[1] == "--says":
    says = sys.argv[2]
    del sys.argv[1:3]
typed = 0
if sys.argv[1] == "--typed":
    typed = int(sys.argv[2])
    del sys.argv[1:3]
name, columns, rows, seconds = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4])
argv = sys.argv[5:]

pid, master = pty.fork()
if pid == 0:
    os.execvp(argv[0], argv)
fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
output = b""
interrupt_at = time.monotonic() + seconds
deadline = interrupt_at + 60
interrupted = False
while time.monotonic() < deadline:
    if not interrupted and time.monotonic() >= interrupt_at:
        os.write(master, b"\x03")
        interrupted = True
    ready, _, _ = select.select([master], [], [], 0.2)
    if not ready:
        continue
    try:
        data = os.read(master, 65536)
    except OSError:
        break
    if not data:
        break
    output += data
else:
    os.kill(pid, signal.SIGKILL)
_, status = os.waitpid(pid, 0)
code = os.waitstatus_to_exitcode(status)

failures = []


def fail(what):
    failures.append(what)


try:
    text = output.decode("utf-8")
except UnicodeDecodeError as error:
    fail(f"not UTF-8: {error}")
    text = output.decode("utf-8", "replace")
if re.search("[\u0080-\u009f]|â", text):
    fail("double-encoded text (C1 controls or 'â')")
if re.search(r"(?<!\x1b)\[[0-9;]*[AJH]", text):
    fail("an escape sequence shown as text")


class Screen:
    """Rows of characters, the cursor, and the lines that scrolled off the top."""

    def __init__(self):
        self.cells = [[" "] * columns for _ in range(rows)]
        self.row = self.column = 0
        self.scrolled = []
        # What was typed before the program started, the cursor on the row below it.
        for line in range(typed):
            self.feed(f"$ typed line {line}\r\n")

    def feed(self, text):
        i = 0
        while i < len(text):
            c = text[i]
            match = re.match(r"\x1b\[([?0-9;]*)([@-~])", text[i:])
            if match:
                self.control(match.group(1), match.group(2))
                i += len(match.group(0))
                continue
            if c == "\r":
                self.column = 0
            elif c == "\n":
                if self.row + 1 < rows:
                    self.row += 1
                else:
                    self.scrolled.append("".join(self.cells[0]).rstrip())
                    self.cells = self.cells[1:] + [[" "] * columns]
            elif c >= " ":
                if self.column < columns:
                    self.cells[self.row][self.column] = c
                    self.column += 1
            i += 1

    def control(self, parameters, final):
        numbers = [int(n) for n in parameters.split(";") if n.isdigit()]
        n = numbers[0] if numbers else 1
        if final == "A":
            self.row = max(0, self.row - n)
        elif final == "C":
            self.column = min(columns - 1, self.column + n)
        elif final == "H":
            self.row = (numbers[0] - 1) if numbers else 0
            self.column = (numbers[1] - 1) if len(numbers) > 1 else 0
        elif final == "K":
            self.cells[self.row][self.column :] = [" "] * (columns - self.column)
        elif final == "J" and not parameters:
            self.control("", "K")
            for row in range(self.row + 1, rows):
                self.cells[row] = [" "] * columns
        elif final == "J":
            self.cells = [[" "] * columns for _ in range(rows)]

    def text(self):
        return ["".join(row).rstrip() for row in self.cells]


screen = Screen()
screen.feed(text)
shown = screen.text()
if says is not None:
    if not any(says in line for line in shown):
        fail(f"the terminal does not show '{says}'")
else:
    for panel in ("74 band levels", "34 bin levels", "135 |"):
        if panel not in text:
            fail(f"no '{panel}' drawn")
    # Only the typed lines may go up into the scrollback, so that the view has the rows below.
    if len(screen.scrolled) > typed:
        fail(f"the terminal scrolled {len(screen.scrolled)} times: the view did not redraw in place")
    # The view's lines: its charts, their axes and the progress line.
    view_lines = ("135 |", "    |", "  0 |", "    +--", "  Hz ", "[")
    if any(line.startswith(view_lines) for line in screen.scrolled):
        fail("the view scrolled away")
    if any(line.startswith(view_lines) for line in shown):
        fail("the view was left on the terminal")
if failures:
    print(f"{name}: exit status {code}; the terminal shows:", *shown, sep="\n")
    print(*(f"FAIL: {name}: {what}" for what in failures), sep="\n", file=sys.stderr)
    sys.exit(1)
print(f"{name}: exit status {code}, drawn in place and erased")
sys.exit(0 if says is not None or code in (0, 130) else 1)
