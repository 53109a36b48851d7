#!/usr/bin/env python3
"""Prints the benchmark table: native figures from Google Benchmark's JSON (medians of the
repetitions), the Wine figures as the Windows benchmark printed them, and the DLL's size, for the
x86 build and, when given a second pair, for the x64 build.
    bench_table.py native.json wine.txt dll-size [wine64.txt dll64-size]"""
import json
import sys


def main(native_json, wine_txt, dll_size, wine64_txt=None, dll64_size=None):
    with open(native_json) as f:
        runs = json.load(f)["benchmarks"]
    median = {r["run_name"]: r for r in runs if r.get("aggregate_name") == "median"}

    def t(name):
        return median[name]["real_time"]

    rows = []

    def add(figure, value, goal, met):
        rows.append((figure, value, goal, "yes" if met is True else ("NO" if met is False else met)))

    r = t("LibraryScript_Run") / t("LibraryScript_Replay")
    add("interpreter overhead, native layer (Run / replay)", "%.2f" % r, "reported", "-")
    expand = median["Expand/16777216"]["bytes_per_second"] / 1e6
    add("ExpandScript throughput, native, 16 MiB (MB/s)", "%.0f" % expand, ">= 200", expand >= 200)
    floor = median["ExpandFloor/16777216"]["bytes_per_second"] / 1e6
    add("  its per-character CharNextA/IsDBCSLeadByte floor (MB/s)", "%.0f" % floor, "reported", "-")
    for name in ("Expand", "ParseWalk"):
        big, small = median[name + "/16777216"], median[name + "/65536"]
        per_byte = (big["real_time"] / big["scriptBytes"]) / (small["real_time"] / small["scriptBytes"])
        label = "ExpandScript" if name == "Expand" else "parse-only walk"
        add("%s time per byte, 16 MiB / 64 KiB" % label, "%.3f" % per_byte, "<= 1.2", per_byte <= 1.2)
    walk = median["ParseWalk/16777216"]["bytes_per_second"] / 1e6
    add("parse-only walk throughput, native, 16 MiB (MB/s)", "%.0f" % walk, "reported", "-")
    reallocations = max(r["reallocations"] for n, r in median.items() if n.startswith("Expand/"))
    growth = max(r["growth"] for n, r in median.items() if n.startswith("Expand/"))
    add("output reallocations per expansion (growth %.2fx), 1 KiB to 16 MiB" % growth, "%g" % reallocations, "0",
        reallocations == 0)
    r = t("GetIDsOfNames_OtherCase") / t("GetIDsOfNames_ExactCase")
    add("name cache, native layer (other case / exact case)", "%.1f" % r, ">= 10", r >= 10)

    builds = [("", wine_txt, dll_size)]
    if wine64_txt:
        builds.append((" (x64)", wine64_txt, dll64_size))
    for label, figures, size in builds:
        with open(figures) as f:
            for line in f:
                parts = line.rstrip("\n").split("|")
                if parts[0] == "figure" and len(parts) == 5:
                    add(parts[1] + label, parts[2], parts[3], "-" if parts[4] == "-" else parts[4] == "yes")
        kib = int(size) / 1024
        add("ZAVAbout.dll stripped (KiB)" + label, "%.1f" % kib, "<= 64", kib <= 64)

    print("| figure | value | goal | met? |")
    print("|---|---|---|---|")
    for row in rows:
        print("| %s | %s | %s | %s |" % row)


if __name__ == "__main__":
    main(*sys.argv[1:6])
