#!/usr/bin/env python3
"""The reference host under planted faults, one row each.

    fault_rows.py --host HOST --tools DIR --examples DIR --scratch DIR
                  [--shim LIB] [--rename-shim LIB] [--emulator CMD] [--sanitized] [--gis] ROW

Each row runs the host with its arguments in a folder of its own, after
planting its fault (a memory limit, or a sweep of them; a read that fails
with EIO; the k-th rename that fails; a file size limit, with SIGXFSZ
ignored or not; a signal once the first records are out, or at random
points of slowed renames; a symlink; closed descriptors; /dev/full; files
under /dev/shm; a standard output opened on the download; an input that
stalls), and checks what must hold afterwards: the exit code (or the
signal that ended it), the one line on stderr, every earlier file byte for
byte, and no temporary left beside the outputs or in the temporary
folder. Rows that need POSIX (signals, limits, preloading,
symlinks) or GDAL say so and are skipped where that is missing (exit 77).
"""

import argparse
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import time

SKIP = 77
HERE = os.path.dirname(os.path.abspath(__file__))
EARLIER = b"an earlier file, kept byte for byte\n"
# An earlier file longer than what replaces it: a file written in place
# would keep its tail.
LONG_EARLIER = EARLIER * 2000

# Memory rows: the limit of the heap (RLIMIT_DATA) and what runs out.
MEMORY_LIMIT = str(32 * 1024 * 1024)
OOM_LINE = r"^r326-import: out of memory; no output was kept\n$"


class Row:
    def __init__(self, name, args, exit, stderr=None, earlier=(), absent=(), stdout=None,
                 fault=None, posix=False, gis=False, stdin=None, producer=None, check=None,
                 files=None, unsanitized=False, stdout_file=None):
        self.name = name
        self.args = args            # with {ex} for the examples folder
        self.exit = exit            # exit code, or -SIGNAL
        self.stderr = stderr        # regular expression the whole stderr must match
        self.earlier = earlier      # files planted before with EARLIER, unchanged after
        self.absent = absent        # paths that must not exist after
        self.stdout = stdout        # regular expression the stdout must match (bytes)
        self.fault = fault          # (kind, value)
        self.posix = posix
        self.gis = gis
        self.stdin = stdin          # a file of the row's folder piped in
        self.producer = producer    # a command line (list) whose output is piped in
        self.check = check          # a function(folder) for what else must hold
        self.files = files or {}    # files written into the folder first: name -> bytes
        self.unsanitized = unsanitized  # needs a build without sanitizers (memory limits)
        self.stdout_file = stdout_file  # (name, mode): the standard output opened on a file


def traverse_csv(folder):
    return open(os.path.join(folder, "out.csv"), "rb").read()


def stations_file(count):
    rows = ["name,easting,northing,height,orientation"]
    rows += ["ST%d,%d,0,0,0" % (i, 10 * i) for i in range(count)]
    return ("\n".join(rows) + "\n").encode()


def control_file(count):
    rows = ["name,easting,northing,height"]
    rows += ["C%d,%d,0,0" % (i, i) for i in range(count)]
    return ("\n".join(rows) + "\n").encode()


def small_with_line_ends(ends):
    """examples/small.txt with its line ends replaced, in turn, by `ends`."""
    return lambda ex: b"".join(
        line + ends[i % len(ends)]
        for i, line in enumerate(open(os.path.join(ex, "small.txt"), "rb").read().splitlines()))


def download_with_controls():
    """A download whose names hold ESC and BEL and are too long, so that
    the warnings quote them."""
    return (b"STA:\r\n    ST\x1b[2J-NAME-TOO-LONG\r\nSTC:BM\r\nINH:1.5\r\n"
            b"PPT:\r\n    P\x07\x9b\r\nPPC:PT\r\nPPH:2.0\r\nRTH:0\r\nRTV:50\r\nRTD:abc\r\n")


# The six file outputs of one run, put in place together at its end.
SIX_OUTPUTS = ["keep.csv", "keep.csvt", "keep-stations.csv", "keep.svg", "keep.html",
               "keep-residuals.csv"]
SIX_ARGS = ["--quiet", "--force", "--adjust", "--format", "csv", "-o", "keep.csv",
            "--station-report", "keep-stations.csv", "--plot", "keep.svg", "--report", "keep.html",
            "--residuals", "keep-residuals.csv", "--control", "{ex}/traverse.control.csv",
            "{ex}/traverse.txt"]


def all_or_none(folder, names):
    """Every output as it was before the run, or every output new."""
    old = [open(os.path.join(folder, n), "rb").read() == EARLIER for n in names]
    return all(old) or not any(old)


def all_old_or_all_new(folder):
    return all_or_none(folder, SIX_OUTPUTS)


def rows(tools):
    stream = os.path.join(tools, "stream_download")
    gis_formats = [("gpkg", []), ("dxf", []), ("geojson", ["--crs", "EPSG:25833"]),
                   ("kml", ["--crs", "EPSG:25833"])]
    traverse = ["--control", "{ex}/traverse.control.csv", "{ex}/traverse.txt"]
    table = []

    # Memory exhausted: one line, exit 71, the earlier file untouched.
    for name, args, points in [
            ("gpkg", ["--format", "gpkg", "-o", "keep.gpkg"], 1000000),
            ("plot", ["--format", "csv", "-o", "/dev/null", "--plot", "keep.svg"], 1000000)]:
        table.append(Row("out_of_memory_" + name,
                         ["--quiet", "--force", "--stations", "stations.csv"] + args + ["-"],
                         71, OOM_LINE, earlier=["keep.dxf", "keep.gpkg", "keep.svg"],
                         fault=("data", MEMORY_LIMIT), posix=True, gis=name != "plot",
                         producer=[stream, str(points)], unsanitized=True,
                         files={"stations.csv": stations_file(points // 10)}))
    # Memory limits in steps through loading GDAL, reading the coordinate
    # system and writing: each run succeeds or says out of memory (71),
    # never another error or an abort, and leaves no temporary.
    table.append(Row("memory_sweep_text_outputs",
                     ["--quiet", "--force", "--stations", "stations.csv", "--format", "csv", "-o",
                      "keep.csv", "--plot", "keep.svg", "--report", "keep.html", "download.txt"],
                     (0, 71), r"^$|" + OOM_LINE, earlier=["keep.csv", "keep.svg", "keep.html"],
                     fault=("memory_sweep", "1:12"), posix=True, unsanitized=True,
                     stdin="download.txt", files={"stations.csv": stations_file(2000)},
                     check=lambda f: all_or_none(f, ["keep.csv", "keep.svg", "keep.html"])))
    for fmt, crs in gis_formats:
        out = "keep." + fmt
        table.append(Row("memory_sweep_" + fmt,
                         ["--quiet", "--force", "--stations", "stations.csv", "--format", fmt] + crs +
                         ["-o", out, "download.txt"], (0, 71), r"^$|" + OOM_LINE, earlier=[out],
                         fault=("memory_sweep", "6:24"), posix=True, gis=True, unsanitized=True,
                         stdin="download.txt", files={"stations.csv": stations_file(2000)},
                         check=lambda f, out=out: open(os.path.join(f, out), "rb").read() != b""))
    # The DXF is a point list: its sorts gather 8 MB runs, and with the
    # survey it needs some 30 MB (at 300,000 points, 30,000 stations given);
    # under 20 MB the run ends as any other out of memory.
    table.append(Row("dxf_point_list_out_of_memory",
                     ["--quiet", "--force", "--stations", "stations.csv", "--format", "dxf",
                      "-o", "out.dxf", "-"], 71, OOM_LINE, earlier=["out.dxf"],
                     fault=("data", str(20 * 1024 * 1024)), posix=True,
                     producer=[stream, "300000"], unsanitized=True,
                     files={"stations.csv": stations_file(30000)}))
    table.append(Row("out_of_memory_control_file",
                     ["--quiet", "--force", "--control", "control.csv", "-o", "keep.csv",
                      "{ex}/traverse.txt"],
                     71, OOM_LINE, earlier=["keep.csv"], fault=("data", MEMORY_LIMIT), posix=True,
                     unsanitized=True, files={"control.csv": control_file(2000000)}))

    # A failure during a GIS write: a read that fails, a full disk, points
    # the coordinate system cannot take.
    for fmt, crs in gis_formats:
        out = "keep." + fmt
        table.append(Row("read_error_during_" + fmt,
                         ["--quiet", "--force", "--stations", "stations.csv", "--format", fmt] + crs +
                         ["-o", out, "-"],
                         74, r"^r326-import: error reading <stdin>: Input/output error\n$",
                         earlier=[out], fault=("eio", "200000"), posix=True, gis=True,
                         stdin="download.txt", files={"stations.csv": stations_file(1000)}))
        table.append(Row("full_disk_during_" + fmt,
                         ["--quiet", "--force", "--stations", "stations.csv", "--format", fmt] + crs +
                         ["-o", out, "-"],
                         74, r"^r326-import: cannot write (the temporary file of )?'" + re.escape(out) +
                         r"'[^\n]*\n$",
                         earlier=[out], fault=("fsize", "20000"), posix=True, gis=True,
                         producer=[stream, "2000"], files={"stations.csv": stations_file(200)}))
    # A file size limit (ulimit -f) without SIGXFSZ ignored first: a failed
    # write like a full disk, not the end of the process with its
    # temporaries (and a GeoPackage's journal) left.
    for fmt, gis, earlier in [("csv", False, ["keep.csv", "keep.csvt"]), ("gpkg", True, ["keep.gpkg"])]:
        out = "keep." + fmt
        table.append(Row("file_size_limit_" + fmt,
                         ["--quiet", "--force", "--stations", "stations.csv", "--format", fmt,
                          "-o", out, "-"],
                         74, r"^r326-import: cannot write[^\n]*'" + re.escape(out) + r"'[^\n]*\n$",
                         earlier=earlier, fault=("prlimit_fsize", "20000"),
                         posix=True, gis=gis, producer=[stream, "2000"],
                         files={"stations.csv": stations_file(200)}))
    # A GeoPackage without room, at any size: the reason is the system's,
    # never what SQLite made of it ("no such table: gpkg_geometry_columns").
    for size in ["1000", "8192", "30000"]:
        table.append(Row("gpkg_without_room_at_" + size,
                         ["--quiet", "--force", "--stations", "stations.csv", "--format", "gpkg",
                          "-o", "keep.gpkg", "-"],
                         74, r"^r326-import: cannot write 'keep.gpkg': File too large\n$",
                         earlier=["keep.gpkg"], fault=("fsize", size), posix=True, gis=True,
                         producer=[stream, "2000"], files={"stations.csv": stations_file(200)}))
    for fmt in ["kml", "geojson"]:
        out = "keep." + fmt
        table.append(Row("projected_values_in_a_geographic_crs_" + fmt,
                         ["--quiet", "--force", "--format", fmt, "--crs", "EPSG:4326", "-o", out] +
                         traverse,
                         65, r"^r326-import: point 'ST01' for '" + re.escape(out) +
                         r"' lies outside WGS 84 in the coordinate system given: longitude 5000.000000,"
                         r" latitude 8000.000000\n$",
                         earlier=[out], gis=True))

    # Signals once the first records are out.
    for sig in ["SIGINT", "SIGTERM", "SIGHUP"]:
        table.append(Row("signal_" + sig.lower(),
                         ["--quiet", "--force", "--format", "csv", "-o", "keep.csv",
                          "--station", "ST0=0,0,0,0", "--plot", "keep.svg", "-"],
                         -getattr(signal, sig), "^$", earlier=["keep.csv", "keep.svg"],
                         fault=("signal", sig), posix=True, stdin="slow"))
    for fmt in ["gpkg", "dxf"]:
        table.append(Row("signal_during_" + fmt,
                         ["--quiet", "--force", "--format", fmt, "-o", "keep." + fmt,
                          "--stations", "stations.csv", "-"],
                         -signal.SIGTERM, "^$", earlier=["keep." + fmt], fault=("signal", "SIGTERM"),
                         posix=True, gis=True, stdin="slow", files={"stations.csv": stations_file(200)}))

    # All outputs or none: the k-th rename that puts them in place fails,
    # and every target gets its earlier file back (or is gone again).
    for k in range(1, len(SIX_OUTPUTS) + 1):
        table.append(Row("rename_%d_of_6_fails" % k, SIX_ARGS, 74,
                         r"^r326-import: cannot replace '[^']*': Input/output error\n$",
                         earlier=SIX_OUTPUTS, fault=("rename", str(k)), posix=True))
    table.append(Row("rename_fails_with_no_earlier_files", SIX_ARGS, 74,
                     r"^r326-import: cannot replace 'keep.html': Input/output error\n$",
                     absent=SIX_OUTPUTS, fault=("rename", "5"), posix=True))
    # Signals at random points of runs whose renames are slowed: each run
    # ends with every output old or every output new.
    table.append(Row("signals_during_the_renames", SIX_ARGS, (0, -signal.SIGTERM), "^$",
                     earlier=SIX_OUTPUTS,
                     fault=("renames_signalled", "16"), posix=True, check=all_old_or_all_new))
    dxf_outputs = ["keep.dxf", "keep-stations.csv", "keep.svg", "keep.html"]
    table.append(Row("signals_during_the_renames_dxf",
                     ["--quiet", "--force", "--format", "dxf", "-o", "keep.dxf", "--station-report",
                      "keep-stations.csv", "--plot", "keep.svg", "--report", "keep.html"] + traverse,
                     (0, -signal.SIGTERM), "^$", earlier=dxf_outputs,
                     fault=("renames_signalled", "12"), posix=True,
                     check=lambda f: all_or_none(f, dxf_outputs)))

    # Outputs that are inputs, or each other: usage errors before anything.
    usage = r"^r326-import: [^\n]*\nTry 'r326-import --help'.\n$"
    table += [
        Row("output_is_the_download", ["--force", "-o", "in.txt", "in.txt"], 64,
            r"^r326-import: -o 'in.txt' is the download 'in.txt': an output never replaces an input\n",
            check=lambda f: same_file(f, "in.txt", "traverse.txt")),
        Row("output_is_the_download_through_a_symlink",
            ["--force", "--format", "dxf", "-o", "link.dxf", "--station", "ST01=0,0,0", "in.txt"], 64,
            r"-o 'link.dxf' is the download 'in.txt'", posix=True,
            fault=("symlink", "link.dxf:in.txt"), check=lambda f: same_file(f, "in.txt", "traverse.txt")),
        Row("output_is_the_control_file",
            ["--force", "-o", "control.csv", "--control", "control.csv", "{ex}/traverse.txt"], 64,
            r"-o 'control.csv' is --control 'control.csv'",
            check=lambda f: same_file(f, "control.csv", "traverse.control.csv")),
        Row("output_is_the_standard_input", ["--force", "-o", "in.txt", "-"], 64,
            r"-o 'in.txt' is <stdin>: an output never replaces an input", stdin="in.txt", posix=True,
            check=lambda f: same_file(f, "in.txt", "traverse.txt")),
        Row("records_and_plot_the_same_file", ["-o", "x.svg", "--format", "csv", "--plot", "x.svg",
                                               "{ex}/traverse.txt"], 64,
            r"^r326-import: -o and --plot name the same file 'x.svg'\n", absent=["x.svg"]),
        Row("station_report_and_records_the_same_file", ["--station-report", "./x.csv", "--format",
                                                         "csv", "-o", "x.csv", "{ex}/traverse.txt"], 64,
            r"-o and --station-report name the same file './x.csv'", absent=["x.csv"]),
        Row("two_outputs_on_the_standard_output", ["--plot", "-", "{ex}/traverse.txt"], 64,
            r"only one output can go to the standard output: the records \(no -o\) and --plot",
            absent=["-"]),
    ]

    # Inputs and outputs compared by what they are (device and inode), never
    # by their names: /dev/shm holds regular files, the standard output can
    # be opened on the download, the .csvt beside a CSV is an output too.
    table += [
        Row("output_under_dev_is_the_download", ["-q", "-o", "{shm}/in.txt", "{shm}/in.txt"], 64,
            r"^r326-import: -o '[^']*/in.txt' is the download '[^']*/in.txt': an output never "
            r"replaces an input\n", posix=True, check=lambda f: same_file(shm_folder(f), "in.txt",
                                                                        "traverse.txt")),
        Row("existing_file_under_dev_is_refused", ["-q", "-o", "{shm}/keep.csv", "{ex}/traverse.txt"],
            73, r"'[^']*/keep.csv' exists; use --force", posix=True,
            check=lambda f: open(os.path.join(shm_folder(f), "keep.csv"), "rb").read() == LONG_EARLIER),
        Row("existing_file_under_dev_is_replaced_whole",
            ["-q", "--force", "--format", "csv", "-o", "{shm}/keep.csv", "{ex}/small.txt"], 0, "^$",
            posix=True, check=lambda f: open(os.path.join(shm_folder(f), "keep.csv"), "rb").read() ==
            open(os.path.join(ARGS.examples, "small.expected.csv"), "rb").read()),
        Row("standard_output_opened_on_the_download", ["-q", "--format", "csv", "in.txt"], 64,
            r"^r326-import: the standard output is the download 'in.txt': an output never replaces"
            r" an input\n", posix=True, stdout_file=("in.txt", "r+b"),
            check=lambda f: same_file(f, "in.txt", "traverse.txt")),
        Row("standard_output_appended_to_the_download", ["-q", "--format", "csv", "-"], 64,
            r"^r326-import: the standard output is <stdin>", posix=True, stdin="in.txt",
            stdout_file=("in.txt", "ab"), check=lambda f: same_file(f, "in.txt", "traverse.txt")),
        Row("column_types_are_the_download", ["-q", "--force", "--format", "csv", "-o", "in.csv",
                                              "in.csvt"], 64,
            r"^r326-import: the column types of -o 'in.csvt' is the download 'in.csvt'",
            files={"in.csvt": lambda ex: open(os.path.join(ex, "traverse.txt"), "rb").read()},
            absent=["in.csv"], check=lambda f: same_file(f, "in.csvt", "traverse.txt")),
        Row("column_types_are_the_control_file",
            ["-q", "--force", "--format", "csv", "-o", "control.csv", "--control", "control.csvt",
             "{ex}/traverse.txt"], 64, r"the column types of -o 'control.csvt' is --control",
            files={"control.csvt": lambda ex: open(os.path.join(ex, "traverse.control.csv"), "rb").read()},
            check=lambda f: same_file(f, "control.csvt", "traverse.control.csv")),
        Row("two_outputs_onto_one_stream", ["--quiet", "--format", "csv", "-o", "/dev/null",
                                            "--plot", "/dev/fd/1", "--report", "/dev/stdout",
                                            "{ex}/traverse.txt"], 64,
            r"^r326-import: only one output can go to the standard output: --plot and --report\n",
            stdout=rb"^$", posix=True),
        Row("one_input_stream_named_twice", ["--quiet", "--control", "/dev/stdin", "-"], 64,
            r"^r326-import: the download <stdin> and --control '/dev/stdin' are one input stream",
            stdout=rb"^$", posix=True, producer=[stream, "10"]),
        Row("existing_column_types_need_force", ["-q", "--format", "csv", "-o", "keep.csv",
                                                 "{ex}/traverse.txt"], 73,
            r"^r326-import: 'keep.csvt' exists; use --force to replace it\n$", earlier=["keep.csvt"],
            absent=["keep.csv"]),
        # The checks of the inputs hold for every download of a job: each is
        # opened before any output is made, and named when it cannot be.
        Row("second_download_missing", ["-q", "--force", "-o", "keep.csv", "--station-report",
                                        "keep-stations.csv", "in.txt", "day2.txt"], 66,
            r"^r326-import: cannot open 'day2.txt': No such file or directory\n$",
            earlier=["keep.csv", "keep-stations.csv"]),
        Row("second_download_is_a_directory", ["-q", "-o", "out.csv", "in.txt", "."], 66,
            r"^r326-import: cannot open '.': it is a directory\n$", absent=["out.csv"]),
        Row("output_is_the_second_download", ["--force", "-o", "in2.txt", "in.txt", "in2.txt"], 64,
            r"^r326-import: -o 'in2.txt' is the download 'in2.txt': an output never replaces an input\n",
            files={"in2.txt": lambda ex: open(os.path.join(ex, "traverse.txt"), "rb").read()},
            check=lambda f: same_file(f, "in2.txt", "traverse.txt")),
        Row("download_named_twice", ["-q", "-o", "out.csv", "in.txt", "./in.txt"], 64,
            r"^r326-import: the download './in.txt' is named twice: each download is imported once\n"
            r"Try 'r326-import --help'.\n$", absent=["out.csv"]),
        Row("standard_input_named_twice", ["-q", "-o", "out.csv", "-", "in.txt", "-"], 64,
            r"^r326-import: the download <stdin> and the download <stdin> are one input stream",
            stdin="in.txt", absent=["out.csv"]),
    ]

    # A name near the longest a folder takes (its .csvt one byte longer);
    # Windows' whole paths are shorter than that.
    long_name = "x" * 246 + ".csv"
    table.append(Row("long_output_name", ["--quiet", "--format", "csv", "-o", long_name,
                                          "{ex}/small.txt"], 0, "^$", posix=True,
                     check=lambda f: open(os.path.join(f, long_name), "rb").read() == open(
                         os.path.join(ARGS.examples, "small.expected.csv"), "rb").read() and
                     os.path.exists(os.path.join(f, long_name + "t"))))

    # An optional field left empty is its default: no orientation given.
    table.append(Row("empty_optional_orientation",
                     ["--quiet", "--format", "csv", "--stations", "stations.csv", "{ex}/traverse.txt"],
                     0, "^$", stdout=rb"^StaName,[^\n]*\nST01,",
                     files={"stations.csv": b"name,easting,northing,height,orientation\n"
                                            b"ST01,5000,8000,50,\n"}))

    # Symlinks: tested with lstat; --force replaces the link, never its target.
    table += [
        Row("gis_onto_a_dangling_symlink", ["--format", "dxf", "-o", "link.dxf"] + traverse, 73,
            r"^r326-import: 'link.dxf' exists; use --force to replace it\n$",
            fault=("symlink", "link.dxf:target.dxf"), absent=["target.dxf"], posix=True, gis=True),
        Row("force_replaces_the_symlink_itself",
            ["--quiet", "--force", "--format", "csv", "-o", "link.csv"] + traverse, 0, "^$",
            fault=("symlink", "link.csv:keep.csv"), earlier=["keep.csv"], posix=True,
            check=lambda f: not os.path.islink(os.path.join(f, "link.csv")) and
            open(os.path.join(f, "link.csv"), "rb").read().startswith(b"StaName,")),
    ]

    # "-" is the standard output for every output that streams.
    for fmt, crs in gis_formats[1:]:
        table.append(Row("standard_output_for_" + fmt,
                         ["--quiet", "--format", fmt] + crs + ["-o", "-"] + traverse, 0, "^$",
                         stdout={"dxf": rb"^  0\r?\nSECTION", "geojson": rb'^\{\n"type": "FeatureCollection"',
                                 "kml": rb"^<\?xml"}[fmt] + rb"[\s\S]*1015", absent=["-"], gis=True))
    table += [
        Row("gpkg_needs_a_file", ["--format", "gpkg", "-o", "-"] + traverse, 64,
            r"^r326-import: --format gpkg needs a file: a GeoPackage cannot go to the standard output\n",
            gis=True),
        Row("standard_output_for_the_plot", ["--quiet", "--format", "csv", "-o", "/dev/null", "--plot", "-"] + traverse,
            0, "^$", stdout=rb"^<\?xml[\s\S]*</svg>\n$", absent=["-"]),
        Row("standard_output_for_the_report", ["--quiet", "--format", "csv", "-o", "/dev/null", "--report", "-"] + traverse,
            0, "^$", stdout=rb"^<!DOCTYPE html>[\s\S]*</html>\n$", absent=["-"]),
        Row("standard_output_for_the_station_report",
            ["--quiet", "--format", "csv", "-o", "/dev/null", "--station-report", "-"] + traverse, 0, "^$",
            stdout=rb"^StaName,Easting[^\n]*\nST01,5000.0000,8000.0000,50.0000,", absent=["-"]),
        Row("devices_need_no_force", ["--quiet", "--format", "csv", "-o", "/dev/null", "--station-report", "/dev/null"] + traverse,
            0, "^$", posix=True),
        Row("gis_onto_a_device", ["--quiet", "--format", "dxf", "-o", "/dev/stdout"] + traverse,
            0, "^$", stdout=rb"^  0\r?\nSECTION[\s\S]*1015", posix=True, gis=True),
        Row("gpkg_onto_a_device", ["--quiet", "--format", "gpkg", "-o", "/dev/null"] + traverse,
            0, "^$", posix=True, gis=True),
    ]

    # Closed standard descriptors (as under cron): nothing of stderr in the CSV.
    table.append(Row("closed_standard_descriptors",
                     ["--format", "csv", "-o", "out.csv"] + traverse, 0, None,
                     fault=("close", "1 2"), posix=True,
                     check=lambda f: traverse_csv(f).count(b"\n") == 16 and b"r326" not in traverse_csv(f)))

    # A side output that fails: the run fails and keeps none of its outputs.
    table.append(Row("side_output_fails",
                     ["--quiet", "--force", "--format", "csv", "-o", "keep.csv",
                      "--station-report", "/dev/full"] + traverse,
                     74, r"^r326-import: cannot write '/dev/full': No space left on device\n$",
                     earlier=["keep.csv"], posix=True))

    # A writer that fails on the worker thread while the input stalls (a
    # pipe kept open): the run ends with the failure at once, not when the
    # input ends.
    table.append(Row("writer_fails_while_the_input_stalls",
                     ["--quiet", "--format", "table", "-o", "/dev/full", "-"], 74,
                     r"^r326-import: cannot write '/dev/full': No space left on device\n$",
                     posix=True, stdin="stall"))

    table.append(Row("residuals_fail",
                     ["--quiet", "--force", "--adjust", "--format", "csv", "-o", "keep.csv",
                      "--plot", "keep.svg", "--residuals", "/dev/full"] + traverse,
                     74, r"^r326-import: cannot write '/dev/full': No space left on device\n$",
                     earlier=["keep.csv", "keep.svg"], posix=True))

    # Line ends of older software, and a bounded import that was cut.
    table += [
        Row("cr_only_line_ends", ["--format", "jsonl", "in.txt"], 0,
            r"^r326-import: note: 'in.txt': 30 lines ended in CR alone; imported as CR LF\n"
            r"in.txt: note: 1 line outside any block skipped\n"
            r"r326-import: 3 records from 2 stations in 'in.txt'\n$",
            files={"in.txt": small_with_line_ends([b"\r"])}, check=lambda f: True,
            stdout="small.expected.jsonl"),
        Row("mixed_cr_lf_and_cr_lf_line_ends", ["--format", "jsonl", "in.txt"], 0,
            r"10 lines ended in LF alone[\s\S]*10 lines ended in CR alone[\s\S]*"
            r"3 records from 2 stations",
            files={"in.txt": small_with_line_ends([b"\r", b"\n", b"\r\n"])},
            stdout="small.expected.jsonl"),
        Row("limit_says_the_import_was_cut", ["--limit", "20", "--format", "csv", "-o", "/dev/null",
                                              "{ex}/traverse.txt"], 0,
            r"note: '[^']*traverse.txt': the import stopped at its limit of 20 reads; the rest of the"
            r" download was not read\n[\s\S]*2 records from 1 station"),
        Row("control_characters_in_warnings", ["--format", "csv", "-o", "/dev/null", "in.txt"], 0,
            r"in.txt:2: warning: station 'ST\\x1b\[2J-NAME-TOO': station name "
            r"'ST\\x1b\[2J-NAME-TOO-LONG' cut to 15 characters\n[^\n]*"
            r"point 'P\\x07\\x9b': 'RTD:abc' holds no number",
            files={"in.txt": download_with_controls()}),
    ]
    # The point list spills its events to a temporary file as they come
    # (past its 8 MB buffer): one that cannot be written ends the run as a
    # full disk does, before the list's output is begun.
    table.append(Row("point_list_temporary_file_full",
                     ["--quiet", "--force", "--stations", "stations.csv", "--format", "points",
                      "-o", "keep.csv", "-"],
                     74, r"^r326-import: cannot sort the job's point list: cannot write the "
                         r"temporary file in [^\n]*: File too large\n$",
                     earlier=["keep.csv", "keep.csvt"], fault=("fsize", "20000"), posix=True,
                     producer=[stream, "300000"], files={"stations.csv": stations_file(200)}))
    # The plan keeps a large job's points past its buffer of 16,384 in a
    # temporary file: one that cannot be written ends the run the same way.
    table.append(Row("plan_temporary_file_full",
                     ["--quiet", "--force", "--stations", "stations.csv", "--format", "csv",
                      "-o", "/dev/null", "--plot", "keep.svg", "-"],
                     74, r"^r326-import: cannot keep the plan's points: cannot write the "
                         r"temporary file in [^\n]*: File too large\n$",
                     earlier=["keep.svg"], fault=("fsize", "20000"), posix=True,
                     producer=[stream, "30000"], files={"stations.csv": stations_file(3000)}))
    # And its setups past the first 1,000 and a buffer of 4,096 (here
    # without coordinates, so without points to keep: no station is given).
    table.append(Row("plan_temporary_file_of_stations_full",
                     ["--quiet", "--force", "--stations", "stations.csv", "--format", "csv",
                      "-o", "/dev/null", "--plot", "keep.svg", "-"],
                     74, r"^r326-import: cannot keep the plan's stations: cannot write the "
                         r"temporary file in [^\n]*: File too large\n$",
                     earlier=["keep.svg"], fault=("fsize", "20000"), posix=True,
                     producer=[stream, "60000"],
                     files={"stations.csv": b"name,easting,northing,height,orientation\nFAR,0,0,0,0\n"}))
    return table


def shm_folder(folder):
    """The row's folder under /dev/shm, which holds regular files."""
    return os.path.join("/dev/shm", "r326-faults-%d-%s" % (os.getuid(), os.path.basename(folder)))


def same_file(folder, name, example):
    return open(os.path.join(folder, name), "rb").read() == open(
        os.path.join(ARGS.examples, example), "rb").read()


def slow_download(process_stdin, tools):
    """Writes records in a trickle, so that a signal meets a run in progress."""
    data = subprocess.run([os.path.join(tools, "stream_download"), "2000"], capture_output=True,
                          check=True).stdout
    process_stdin.write(data[:len(data) // 2])
    process_stdin.flush()


def run_row(row):
    folder = os.path.join(ARGS.scratch, "faults", row.name)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    temporaries = os.path.join(folder, "tmp")
    os.makedirs(temporaries)
    ex = ARGS.examples
    shutil.copy(os.path.join(ex, "traverse.txt"), os.path.join(folder, "in.txt"))
    shutil.copy(os.path.join(ex, "traverse.control.csv"), os.path.join(folder, "control.csv"))
    for name, content in row.files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(content(ex) if callable(content) else content)
    if row.stdin == "download.txt":
        subprocess.run([os.path.join(ARGS.tools, "stream_download"), "10000"], check=True,
                       stdout=open(os.path.join(folder, "download.txt"), "wb"))
    for name in row.earlier:
        with open(os.path.join(folder, name), "wb") as f:
            f.write(EARLIER)

    shm = shm_folder(folder)
    if any("{shm}" in a for a in row.args):
        shutil.rmtree(shm, ignore_errors=True)
        os.makedirs(shm)
        shutil.copy(os.path.join(ex, "traverse.txt"), os.path.join(shm, "in.txt"))
        with open(os.path.join(shm, "keep.csv"), "wb") as f:
            f.write(LONG_EARLIER)
    command = ARGS.emulator + [ARGS.host] + [
        NULL_DEVICE if a == "/dev/null" else a.replace("{ex}", ex).replace("{shm}", shm)
        for a in row.args]
    env = dict(os.environ, TMPDIR=temporaries)
    kind, value = row.fault if row.fault else (None, None)
    if kind == "data":
        command = ["prlimit", "--data=" + value] + command
    elif kind == "prlimit_fsize":
        command = ["prlimit", "--fsize=" + value] + command
    elif kind == "fsize":
        command = [os.path.join(ARGS.tools, "run_limited"), "--file-size", value] + command
    elif kind == "eio":
        env.update(LD_PRELOAD=ARGS.shim, R326_EIO_FD="0", R326_EIO_AFTER=value)
        env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"
    elif kind in ("rename", "rename_delayed", "renames_signalled"):
        env.update(LD_PRELOAD=ARGS.rename_shim)
        if kind == "rename":
            env.update(R326_RENAME_FAIL_AT=value)
        else:
            env.update(R326_RENAME_DELAY_MS=str(RENAME_DELAY_MS))
        env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"
    elif kind == "symlink":
        link, target = value.split(":")
        os.symlink(target, os.path.join(folder, link))
    elif kind == "close":
        closes = " ".join("%s>&-" % fd for fd in value.split())
        command = ["sh", "-c", '"$@" ' + closes, "sh"] + command

    stdin = subprocess.DEVNULL
    if row.stdin and row.stdin not in ("slow", "stall"):
        stdin = open(os.path.join(folder, row.stdin), "rb")
    producer = None
    if row.producer:
        producer = subprocess.Popen(row.producer, stdout=subprocess.PIPE)
        stdin = producer.stdout
    if row.stdin in ("slow", "stall"):
        stdin = subprocess.PIPE
    stdout = subprocess.PIPE
    if row.stdout_file:
        stdout = open(os.path.join(folder, row.stdout_file[0]), row.stdout_file[1])
    process = subprocess.Popen(command, cwd=folder, env=env, stdin=stdin, stdout=stdout,
                               stderr=subprocess.PIPE)
    if producer:
        producer.stdout.close()
    if kind == "signal":
        slow_download(process.stdin, ARGS.tools)
        # The run is under way once its temporary beside keep.csv exists
        # and has records in it.
        deadline = time.time() + 30
        while time.time() < deadline:
            begun = [n for n in os.listdir(folder) if n.startswith(".keep.")]
            # The DXF writer spools its marks elsewhere and writes its file
            # at the end: its temporary exists from the start.
            if any(n.endswith(".dxf") or os.path.getsize(os.path.join(folder, n)) > 0
                   for n in begun):
                time.sleep(0.3)
                break
            time.sleep(0.05)
        else:
            return "the run never began writing its temporary"
        process.send_signal(getattr(signal, value))
    if kind == "renames_signalled":
        time.sleep(row.signal_after)
        process.send_signal(signal.SIGTERM)
    if row.stdin == "stall":
        # Two batches of records, then an input that never ends.
        process.stdin.write(subprocess.run([os.path.join(ARGS.tools, "stream_download"), "512"],
                                           capture_output=True, check=True).stdout)
        process.stdin.flush()
        try:
            process.wait(timeout=STALL_SECONDS)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
            process.stdin.close()
            return "still running %d s after the writer failed" % STALL_SECONDS
        process.stdin.close()
        process.stdin = None
    out, err = process.communicate(timeout=600)
    out = out or b""
    if producer:
        producer.wait()

    failures = []
    if isinstance(row.exit, tuple):
        # A fault at a random point, or a limit that may suffice: either.
        if process.returncode not in row.exit:
            failures.append("exit %d, expected one of %s" % (process.returncode, row.exit))
    elif process.returncode != row.exit:
        failures.append("exit %d, expected %d" % (process.returncode, row.exit))
    # The Windows C library ends stderr's lines in CR LF.
    text = err.decode("utf-8", "replace").replace("\r\n", "\n")
    if row.stderr is not None and not re.search(row.stderr, text):
        failures.append("stderr does not match %r" % row.stderr)
    if isinstance(row.stdout, str):
        expected = os.path.join(ex, row.stdout)
        if ARGS.emulator:
            # The Windows sin and cos differ in the last places: records
            # are compared as compare_records.py compares them.
            actual = os.path.join(folder, "stdout.actual")
            with open(actual, "wb") as f:
                f.write(out)
            compared = subprocess.run([sys.executable, os.path.join(HERE, "compare_records.py"),
                                       expected, actual], capture_output=True)
            if compared.returncode != 0:
                failures.append("stdout differs from " + row.stdout)
        elif out != open(expected, "rb").read():
            failures.append("stdout differs from " + row.stdout)
    elif row.stdout is not None and not re.search(row.stdout, out):
        failures.append("stdout does not match %r: %r" % (row.stdout, out[:200]))
    for name in row.earlier if not isinstance(row.exit, tuple) else []:
        if open(os.path.join(folder, name), "rb").read() != EARLIER:
            failures.append("the earlier %s changed" % name)
    for name in row.absent:
        if os.path.lexists(os.path.join(folder, name)):
            failures.append(name + " exists")
    # Wine keeps files of its own in the temporary folder.
    left = [n for n in os.listdir(folder) if n.startswith(".")] + [
        n for n in os.listdir(temporaries) if not n.startswith("wine")]
    if os.path.isdir(shm):
        left += [n for n in os.listdir(shm) if n.startswith(".")]
    if left:
        failures.append("temporaries left: %s" % left)
    if row.check and not row.check(folder):
        failures.append("the row's own check failed")
    shutil.rmtree(shm, ignore_errors=True)
    if failures:
        return "; ".join(failures) + "\nstderr:\n" + text
    return None


# Seconds a run whose writer failed may take while its input stalls.
STALL_SECONDS = 20

# Milliseconds each rename waits in the rows that signal the renames.
RENAME_DELAY_MS = 30


def run_signalled(row):
    """The row run again and again, signalled after a random time between
    its start and the end of an unsignalled run."""
    started = time.time()
    calm = Row(row.name, row.args, 0, row.stderr, fault=("rename_delayed", ""), check=row.check)
    failure = run_row(calm)
    if failure:
        return "unsignalled: " + failure
    span = time.time() - started
    seed = random.randrange(1 << 30)
    chance = random.Random(seed)
    for attempt in range(int(row.fault[1])):
        row.signal_after = chance.uniform(0, span)
        failure = run_row(row)
        if failure:
            return "seed %d, run %d, signal after %.3f s: %s" % (seed, attempt, row.signal_after,
                                                                 failure)
    return None


def run_swept(row):
    """The row once for each memory limit of its range, in MiB."""
    first, last = (int(n) for n in row.fault[1].split(":"))
    for mib in range(first, last + 1):
        step = Row(row.name, row.args, row.exit, row.stderr, earlier=row.earlier,
                   fault=("data", str(mib * 1024 * 1024)), stdin=row.stdin, files=row.files,
                   check=row.check)
        failure = run_row(step)
        if failure:
            return "at %d MiB: %s" % (mib, failure)
    return None


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    for option in ["--host", "--tools", "--examples", "--scratch", "--shim", "--rename-shim"]:
        parser.add_argument(option)
    parser.add_argument("--emulator", default="")
    parser.add_argument("--sanitized", action="store_true")
    parser.add_argument("--gis", action="store_true")
    parser.add_argument("--list", action="store_true")
    parser.add_argument("row", nargs="?")
    ARGS = parser.parse_args()
    ARGS.emulator = [part for part in ARGS.emulator.split(";") if part]
    global NULL_DEVICE
    NULL_DEVICE = "NUL" if ARGS.emulator else "/dev/null"
    table = {row.name: row for row in rows(ARGS.tools or "")}
    if ARGS.list:
        print(";".join(table))
        return 0
    row = table[ARGS.row]
    if (row.posix and (ARGS.emulator or os.name != "posix")) or (row.gis and not ARGS.gis) or \
            (row.unsanitized and ARGS.sanitized):
        print("skipped: the row needs " + ("POSIX" if row.posix else "GDAL" if row.gis else
                                          "a build without sanitizers"))
        return SKIP
    repeated = {"renames_signalled": run_signalled, "memory_sweep": run_swept}
    failure = repeated.get(row.fault[0] if row.fault else None, run_row)(row)
    if failure:
        print(row.name + ": " + failure)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
