"""check_progress.py HOST MODE: runs HOST on a download that a producer
writes in two parts with a pause of more than two seconds between them, its
stderr on a pseudo-terminal (MODE terminal, or quiet with --quiet) or on a
pipe (MODE pipe), and checks the progress line: drawn in place and cleared
before the next message on a terminal, never written with --quiet or into
a pipe."""

import os
import pty
import re
import subprocess
import sys
import threading
import time

# Points before and after the pause; more than the 1024 points between two
# looks at the clock come after it.
POINTS_EACH_PART = 3000
# Longer than the two seconds a run takes before it shows progress.
PAUSE_SECONDS = 2.5

CLEAR = b"\r\x1b[K"
PROGRESS = re.compile(rb"\r\x1b\[Kr326-import: (\d+) points, \d+ points/s")


def part(first, count):
    blocks = []
    if first == 0:
        blocks.append("STA:\r\n    A\r\nSTC:BM\r\nINH:1.5\r\n")
    for n in range(first, first + count):
        blocks.append("PPT:\r\n    P%d\r\nPPC:PT\r\nPPH:2.0\r\nRTH:0\r\nRTV:50\r\nRTD:10\r\n" % n)
    return "".join(blocks).encode()


def produce(pipe):
    pipe.write(part(0, POINTS_EACH_PART))
    pipe.flush()
    time.sleep(PAUSE_SECONDS)
    pipe.write(part(POINTS_EACH_PART, POINTS_EACH_PART))
    pipe.close()


def run(host, mode):
    args = [host] + (["--quiet"] if mode == "quiet" else []) + ["-o", os.devnull, "-"]
    if mode == "pipe":
        process = subprocess.Popen(args, stdin=subprocess.PIPE, stderr=subprocess.PIPE)
        threading.Thread(target=produce, args=(process.stdin,)).start()
        errors = process.stderr.read()
        return process.wait(), errors
    controller, terminal = pty.openpty()
    process = subprocess.Popen(args, stdin=subprocess.PIPE, stderr=terminal)
    os.close(terminal)
    threading.Thread(target=produce, args=(process.stdin,)).start()
    errors = b""
    while True:
        try:
            chunk = os.read(controller, 4096)
        except OSError:  # the terminal's other side has closed
            break
        if not chunk:
            break
        errors += chunk
    return process.wait(), errors


def main():
    host, mode = sys.argv[1], sys.argv[2]
    status, errors = run(host, mode)
    if status != 0:
        sys.exit("exit %d\n%r" % (status, errors))
    drawn = list(PROGRESS.finditer(errors))
    if mode != "terminal":
        if CLEAR in errors or drawn:
            sys.exit("progress written with MODE %s:\n%r" % (mode, errors))
        return
    if not drawn:
        sys.exit("no progress line on the terminal:\n%r" % errors)
    # Each draw is followed by the next draw or by a clear, never by a
    # message on the same line; the counts only grow.
    last = drawn[-1]
    if not errors[last.end():].startswith(CLEAR):
        sys.exit("the progress line is not cleared:\n%r" % errors[last.start():])
    counts = [int(match.group(1)) for match in drawn]
    if counts != sorted(counts) or counts[-1] > 2 * POINTS_EACH_PART:
        sys.exit("progress counts %s" % counts)
    if b"6000 records from 1 station" not in errors:
        sys.exit("no summary:\n%r" % errors)


if __name__ == "__main__":
    main()
