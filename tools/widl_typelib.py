#!/usr/bin/env python3
"""Runs widl for a type library and gives the library the build's date instead of widl's clock.

widl 7 stamps its output twice with the time it ran: the text "Created by WIDL version N at
<ctime>" and the VT_UI4 custom data that follows it (MIDL's compile time). Both are set to
SOURCE_DATE_EPOCH, in UTC, so that two builds of one commit give the same bytes.

    widl_typelib.py EPOCH OUTPUT WIDL ARGS...
"""
import struct
import subprocess
import sys
import time

VT_UI4 = b"\x13\x00"


def main():
    epoch, output, widl, args = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4:]
    started = int(time.time())
    subprocess.run([widl, *args, "-o", output], check=True)
    finished = int(time.time())
    with open(output, "rb") as f:
        image = f.read()

    banner = b"Created by WIDL version "
    at = image.find(banner)
    if at < 0:
        sys.exit(f"{output}: no widl banner")
    clock_at = image.index(b" at ", at) + len(b" at ")
    # ctime's form: 24 characters, the day of the month padded with a space.
    stamp = time.strftime("%a %b %e %H:%M:%S %Y", time.gmtime(epoch)).encode("ascii")
    if len(stamp) != 24 or image[clock_at + 24:clock_at + 25] != b"\n":
        sys.exit(f"{output}: widl's banner is not in ctime's form")
    image = image[:clock_at] + stamp + image[clock_at + 24:]

    # The compile time: the one VT_UI4 whose value is a time within widl's run.
    times = [t for t in range(started - 1, finished + 2) if VT_UI4 + struct.pack("<I", t) in image]
    if not times:
        sys.exit(f"{output}: no compile time of widl's run")
    for t in times:
        image = image.replace(VT_UI4 + struct.pack("<I", t), VT_UI4 + struct.pack("<I", epoch))

    with open(output, "wb") as f:
        f.write(image)


if __name__ == "__main__":
    main()
