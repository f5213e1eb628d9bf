"""Opens a report page in headless Chromium and checks what a reader gets.

  check_report_browser.py CHROMIUM HTML SCRATCH_DIR dom STATION...
      the DOM Chromium builds holds the station table (id="stations") with
      one row per named station, in that order, and the plan's markers
  check_report_browser.py CHROMIUM HTML SCRATCH_DIR adjustment POINT...
      the DOM holds the adjustment's section (id="adjustment") with its
      networks' table and the precision table (id="precisions") of the
      named points, in that order, and the plan an error ellipse for each
      of them that is not fixed
  check_report_browser.py CHROMIUM HTML SCRATCH_DIR screenshot
      a screenshot of the page is not blank
  check_report_browser.py CHROMIUM HTML SCRATCH_DIR print
      printed to PDF, every page is A4 (the first upright, records may lie
      across)

Chromium runs with a fresh profile in SCRATCH_DIR, no network services,
and --no-sandbox only when run as root (it refuses to start otherwise).
Exit 77 (skipped) when Chromium is not installed."""

import html.parser
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from png_pixels import blankness, read_png  # noqa: E402

SKIP = 77
TIMEOUT_S = 120
WINDOW = "1280,1800"
MIN_INKED_SHARE = 0.02
MIN_COLOURS = 16
A4_POINTS = (595.28, 841.89)  # 210 x 297 mm
A4_SLACK_POINTS = 1.5


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def chromium(binary, scratch, *arguments):
    profile = tempfile.mkdtemp(prefix="profile-", dir=scratch)
    command = [binary, "--headless", "--disable-gpu", "--no-first-run",
               "--disable-background-networking", "--disable-component-update", "--disable-sync",
               "--user-data-dir=" + profile]
    if os.geteuid() == 0:
        command.append("--no-sandbox")
    command += list(arguments)
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=TIMEOUT_S)
    if done.returncode != 0:
        fail("chromium exited %d: %s" % (done.returncode, done.stderr.decode(errors="replace")[-2000:]))
    return done.stdout.decode("utf-8")


class StationTable(html.parser.HTMLParser):
    """Collects the first cell of every body row of table#stations, and the
    data-name of every point and station marker."""

    def __init__(self):
        super().__init__()
        self.found = False
        self.depth = 0          # open tables inside the station table
        self.in_body = False
        self.cell = None        # column of the open cell, in the current row
        self.row = []
        self.rows = []
        self.markers = {"point": [], "station": []}

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if attrs.get("class") in self.markers:
            self.markers[attrs["class"]].append(attrs.get("data-name"))
        if tag == "table":
            if self.depth or attrs.get("id") == "stations":
                self.found = True
                self.depth += 1
        elif self.depth == 1 and tag == "tbody":
            self.in_body = True
        elif self.depth == 1 and self.in_body and tag == "tr":
            self.row = []
        elif self.depth == 1 and self.in_body and tag == "td":
            self.row.append("")
            self.cell = len(self.row) - 1

    def handle_endtag(self, tag):
        if tag == "table" and self.depth:
            self.depth -= 1
        elif tag == "tbody":
            self.in_body = False
        elif tag == "td":
            self.cell = None
        elif tag == "tr" and self.depth == 1 and self.in_body:
            self.rows.append(self.row)

    def handle_data(self, data):
        if self.cell is not None:
            self.row[self.cell] += data


class AdjustmentSection(html.parser.HTMLParser):
    """Collects the ids of the page, the first cell and role of every row
    of table#precisions, and the data-name of every error ellipse."""

    def __init__(self):
        super().__init__()
        self.ids = set()
        self.in_table = False
        self.cell = None
        self.row = []
        self.rows = []
        self.ellipses = []

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if "id" in attrs:
            self.ids.add(attrs["id"])
        if attrs.get("class") == "ellipse":
            self.ellipses.append(attrs.get("data-name"))
        if tag == "table" and attrs.get("id") == "precisions":
            self.in_table = True
        elif self.in_table and tag == "tr":
            self.row = []
        elif self.in_table and tag == "td":
            self.row.append("")
            self.cell = len(self.row) - 1

    def handle_endtag(self, tag):
        if tag == "table":
            self.in_table = False
        elif tag == "td":
            self.cell = None
        elif tag == "tr" and self.in_table and self.row:
            self.rows.append(self.row)

    def handle_data(self, data):
        if self.cell is not None:
            self.row[self.cell] += data


def main():
    binary, page, scratch, mode = sys.argv[1:5]
    if not binary or binary.endswith("NOTFOUND") or not os.path.exists(binary):
        print("chromium is not installed (Debian package chromium): skipped")
        return SKIP
    os.makedirs(scratch, exist_ok=True)
    url = "file://" + os.path.abspath(page)
    if mode == "dom":
        stations = sys.argv[5:]
        table = StationTable()
        table.feed(chromium(binary, scratch, "--dump-dom", url))
        if not table.found:
            fail("the DOM holds no table with id=stations")
        names = [row[0] for row in table.rows]
        if names != stations:
            fail("station rows %s, expected %s" % (names, stations))
        if table.markers["station"] != stations:
            fail("station markers %s, expected %s" % (table.markers["station"], stations))
        if not table.markers["point"]:
            fail("the plan in the DOM has no point markers")
        print("station table rows: %s; %d point markers" % (names, len(table.markers["point"])))
        return 0
    if mode == "adjustment":
        points = sys.argv[5:]
        section = AdjustmentSection()
        section.feed(chromium(binary, scratch, "--dump-dom", url))
        for wanted in ("adjustment", "networks", "precisions"):
            if wanted not in section.ids:
                fail("the DOM has no element with id=%s" % wanted)
        names = [row[0] for row in section.rows]
        if names != points:
            fail("precision rows %s, expected %s" % (names, points))
        drawn = [row[0] for row in section.rows if row[1] != "fixed"]
        if section.ellipses != drawn:
            fail("ellipses %s, expected %s" % (section.ellipses, drawn))
        print("precision rows: %s; %d ellipses" % (names, len(section.ellipses)))
        return 0
    if mode == "screenshot":
        png = os.path.join(scratch, "report.png")
        if os.path.exists(png):
            os.remove(png)
        chromium(binary, scratch, "--window-size=" + WINDOW, "--screenshot=" + png, url)
        if not os.path.exists(png):
            fail("chromium wrote no screenshot")
        _, _, rows = read_png(png)
        inked, colours = blankness(rows)
        print("screenshot: %.3f of it inked, %d colours" % (inked, colours))
        if inked < MIN_INKED_SHARE or colours < MIN_COLOURS:
            fail("the screenshot is blank")
        return 0
    if mode == "print":
        pdf = os.path.join(scratch, "report.pdf")
        if os.path.exists(pdf):
            os.remove(pdf)
        chromium(binary, scratch, "--print-to-pdf=" + pdf, url)
        if not os.path.exists(pdf):
            fail("chromium wrote no PDF")
        with open(pdf, "rb") as f:
            boxes = re.findall(rb"/MediaBox\s*\[\s*([-0-9. ]+)\]", f.read())
        sizes = []
        for box in boxes:
            x0, y0, x1, y1 = (float(v) for v in box.split())
            sizes.append((x1 - x0, y1 - y0))
        if not sizes:
            fail("the PDF names no page size")
        upright, across = A4_POINTS, A4_POINTS[::-1]

        def near(size, want):
            return all(abs(a - b) <= A4_SLACK_POINTS for a, b in zip(size, want))
        for size in sizes:
            if not near(size, upright) and not near(size, across):
                fail("a page of %.1f x %.1f pt is not A4" % size)
        if not near(sizes[0], upright):
            fail("the first page is not upright A4")
        print("printed: %d A4 pages, %d across" % (len(sizes), sum(near(s, across) for s in sizes)))
        return 0
    fail("unknown check '%s'" % mode)


if __name__ == "__main__":
    sys.exit(main())
