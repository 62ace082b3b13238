#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
"""Where a run's CPU went, by program, from a Linux process accounting file.

The kernel writes one record (struct acct_v3) for each process that ends,
with its user and system time and the first 15 bytes of its program's
name; programs run under qemu-user through binfmt_misc are named as
themselves. Prints a markdown table: the programs that took the most CPU
seconds, then the packaging programs (dpkg, apt and the maintainer
scripts' helpers) together, and the whole.

Usage: bench/cpu-by-command.py FILE [ROWS]
"""
import collections
import struct
import sys

RECORD = struct.Struct("<BBHIIIIIIf8H16s")
# The programs of installing and removing Debian packages.
PACKAGING = {"dpkg", "dpkg-deb", "apt-get", "apt-cache", "apt-config", "store",
             "http", "gpgv", "sqv", "frontend", "dpkg-preconfigu",
             "deb-systemd-hel", "deb-systemd-inv", "mandb", "update-alternat",
             "dpkg-trigger", "dpkg-divert", "dpkg-query", "ldconfig",
             "apt-extracttemp", "mmdebstrap", "debconf-set-sel"}


def seconds(comp):
    """A comp_t: 13 bits of value, 3 of base-8 exponent, in 1/100 s."""
    return ((comp & 0x1FFF) << (3 * (comp >> 13))) / 100.0


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__.strip().splitlines()[-1])
    rows = int(sys.argv[2]) if len(sys.argv) == 3 else 20
    data = open(sys.argv[1], "rb").read()
    cpu = collections.Counter()
    count = collections.Counter()
    for offset in range(0, len(data) - RECORD.size + 1, RECORD.size):
        fields = RECORD.unpack_from(data, offset)
        if fields[1] != 3:
            sys.exit(f"{sys.argv[1]}: not a version 3 accounting record at {offset}")
        name = fields[18].split(b"\0")[0].decode(errors="replace")
        cpu[name] += seconds(fields[10]) + seconds(fields[11])
        count[name] += 1
    total = sum(cpu.values())
    print("| program | processes | CPU seconds | share |")
    print("|---|---:|---:|---:|")
    for name, used in cpu.most_common(rows):
        print(f"| `{name}` | {count[name]:,} | {used:,.0f} | {100 * used / total:.1f}% |")
    packaging = sum(used for name, used in cpu.items() if name in PACKAGING)
    processes = sum(n for name, n in count.items() if name in PACKAGING)
    print(f"| installing packages ({', '.join(sorted(PACKAGING & set(cpu)))}) "
          f"| {processes:,} | {packaging:,.0f} | {100 * packaging / total:.1f}% |")
    print(f"| all | {sum(count.values()):,} | {total:,.0f} | 100% |")


if __name__ == "__main__":
    main()
