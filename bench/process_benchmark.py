#!/usr/bin/env python3
"""Whole processes in back-to-back pairs: the reference host against a
process that only imports and against the floor of its CSV run, and the
peer Total Open Station against the host.

usage: process_benchmark.py BIN DIR OUT.jsonl [--pairs N] [--peer-pairs N]
                            [--points N] [--peer PROGRAM]

BIN holds the built programs (r326-import, import_only, csv_floor,
bench_download); DIR takes the generated files. The host runs as
`r326-import --format csv --stations FILE` over the generated download of
--points point blocks (default 100,000), with coordinates for every
station. With its messages on it is also timed against csv_floor, once
the two CSV files are found the same bytes (a difference stops the
benchmark). The peer, when PROGRAM is found, reads the same observations
written as a Leica GSI-16 file (gsi_writer.py) and writes CSV; its output
rows are counted and its point coordinates compared with the host's, so
the comparison is only made when both did the same work. Writes the
figures as JSON lines.
"""
import argparse
import csv
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gsi_writer  # noqa: E402
import pairs  # noqa: E402

# The peer's first, untimed run may take this long at the full size; a
# slower peer is measured on the smaller download instead.
PEER_SECONDS_AT_FULL_SIZE = 20.0
PEER_FALLBACK_POINTS = 20000
# Largest difference of a coordinate between the host and the peer that
# still counts as the same point, metres: both compute in doubles.
SAME_POINT_METRES = 1e-6


def generate(bin_dir, folder, points):
    download = os.path.join(folder, f"process_{points}.txt")
    stations = os.path.join(folder, f"process_{points}_stations.csv")
    pairs.run_process([os.path.join(bin_dir, "bench_download"), str(points), download, stations])
    return download, stations


def host_command(bin_dir, download, stations, out):
    return [os.path.join(bin_dir, "r326-import"), "--quiet", "--format", "csv", "--stations",
            stations, "--force", "-o", out, download]


def read_points(path, id_column, x, y, z, wanted=None):
    """Coordinates by point name from a CSV file, rows of type `wanted` only."""
    points = {}
    with open(path, newline="", encoding="utf-8") as f:
        for row in csv.DictReader(f):
            if wanted is not None and row["type"] != wanted:
                continue
            points[row[id_column]] = (float(row[x]), float(row[y]), float(row[z]))
    return points


def compare_with_host(host_csv, peer_csv):
    """The peer's point rows and the largest coordinate difference from the host's."""
    host = read_points(host_csv, "PtName", "Easting", "Northing", "Height")
    peer = read_points(peer_csv, "point_name", "x", "y", "z", wanted="PT")
    if set(host) != set(peer):
        raise RuntimeError(f"the peer's points are not the host's: {len(peer)} against {len(host)}")
    largest = max(abs(a - b) for name in host for a, b in zip(host[name], peer[name]))
    if largest > SAME_POINT_METRES:
        raise RuntimeError(f"the peer's coordinates differ from the host's by up to {largest} m")
    return len(peer), largest


def host_against_import(bin_dir, folder, points, count):
    """The host process against import_only, with the seconds of import_only's
    own import call in every pair (`import_call`)."""
    download, stations = generate(bin_dir, folder, points)
    out = os.path.join(folder, f"process_{points}_host.csv")
    host = host_command(bin_dir, download, stations, out)
    importer = [os.path.join(bin_dir, "import_only"), download]
    _, printed = pairs.run_process(importer, check_output=True)
    records = int(printed.split()[0])
    if records != points:
        raise RuntimeError(f"import_only handed over {records} records of {points}")
    pairs.run_process(host)
    import_calls = []

    def import_only():
        seconds, printed = pairs.run_process(importer, check_output=True)
        import_calls.append(float(printed.split()[1]))
        return seconds

    subject, baseline = pairs.time_pairs(lambda: pairs.run_process(host)[0], import_only, count)
    return pairs.figure("host_process/import_only_process", points, subject, baseline,
                        import_call=import_calls)


def host_against_floor(bin_dir, folder, points, count):
    """The host process with its messages on against csv_floor, the least
    work that writes the same CSV; the two files are compared byte for byte
    first (with the host quiet: its CSV is the same either way)."""
    download, stations = generate(bin_dir, folder, points)
    host_csv = os.path.join(folder, f"floor_{points}_host.csv")
    floor_csv = os.path.join(folder, f"floor_{points}_floor.csv")
    pairs.run_process(host_command(bin_dir, download, stations, host_csv))
    floor = [os.path.join(bin_dir, "csv_floor"), download, stations, floor_csv]
    pairs.run_process(floor)
    with open(host_csv, "rb") as h, open(floor_csv, "rb") as f:
        if h.read() != f.read():
            raise RuntimeError(f"csv_floor did not write the host's CSV: {floor_csv} against {host_csv}")
    host = [arg for arg in host_command(bin_dir, download, stations, host_csv) if arg != "--quiet"]
    subject, baseline = pairs.time_pairs(lambda: pairs.run_process(host)[0],
                                         lambda: pairs.run_process(floor)[0], count)
    return pairs.figure("host_messages_process/csv_floor_process", points, subject, baseline,
                        csv_bytes=os.path.getsize(floor_csv))


def peer_against_host(bin_dir, folder, peer, points, count):
    download, stations = generate(bin_dir, folder, points)
    host_csv = os.path.join(folder, f"peer_{points}_host.csv")
    host = host_command(bin_dir, download, stations, host_csv)
    pairs.run_process(host)
    gsi = os.path.join(folder, f"peer_{points}.gsi")
    gsi_writer.write_gsi(host_csv, stations, gsi)
    peer_csv = os.path.join(folder, f"peer_{points}_peer.csv")
    command = [peer, "-i", gsi, "-o", peer_csv, "-f", "leica_gsi", "-t", "csv", "--overwrite"]
    first, _ = pairs.run_process(command)
    rows, largest = compare_with_host(host_csv, peer_csv)
    subject, baseline = pairs.time_pairs(lambda: pairs.run_process(command)[0],
                                         lambda: pairs.run_process(host)[0], count)
    return first, pairs.figure("peer_process/host_process", points, subject, baseline,
                               peer_rows=rows, largest_difference=largest)


def peer_version():
    """The installed totalopenstation package's version, or None."""
    try:
        _, printed = pairs.run_process(["dpkg-query", "-W", "-f=${Version}", "totalopenstation"],
                                       check_output=True)
    except (OSError, RuntimeError):
        return None
    return printed.strip() or None


def main():
    parser = argparse.ArgumentParser(description=__doc__.strip().splitlines()[0])
    parser.add_argument("bin_dir")
    parser.add_argument("folder")
    parser.add_argument("out")
    parser.add_argument("--pairs", type=int, default=21)
    parser.add_argument("--peer-pairs", type=int, default=5)
    parser.add_argument("--points", type=int, default=100000)
    parser.add_argument("--peer", default="totalopenstation-cli-parser")
    options = parser.parse_args()

    figures = [host_against_import(options.bin_dir, options.folder, options.points, options.pairs),
               host_against_floor(options.bin_dir, options.folder, options.points, options.pairs)]
    peer = shutil.which(options.peer)
    if peer is None:
        print(f"process_benchmark: {options.peer} not found (Debian package totalopenstation); "
              "the peer is not measured", file=sys.stderr)
    else:
        first, entry = peer_against_host(options.bin_dir, options.folder, peer, options.points,
                                         options.peer_pairs)
        if first > PEER_SECONDS_AT_FULL_SIZE and options.points > PEER_FALLBACK_POINTS:
            print(f"process_benchmark: the peer took {first:.0f} s for {options.points} points; "
                  f"both are measured on {PEER_FALLBACK_POINTS} instead", file=sys.stderr)
            _, entry = peer_against_host(options.bin_dir, options.folder, peer,
                                         PEER_FALLBACK_POINTS, options.peer_pairs)
        entry["peer_version"] = peer_version()
        figures.append(entry)
    pairs.write_figures(options.out, figures)


if __name__ == "__main__":
    main()
