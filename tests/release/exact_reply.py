#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
"""Checks the last HTTP response in a file of `curl -i` output (after
whatever else the command printed): 200, Content-Type application/json, a
Content-Length that is the body's byte count, and exactly the expected body.

Usage: exact_reply.py EXPECTED_BODY_FILE OUTPUT_FILE
"""
import sys


def main() -> int:
    expected = open(sys.argv[1], "rb").read()
    output = open(sys.argv[2], "rb").read()
    start = output.rfind(b"HTTP/1.1 ")
    if start < 0:
        print(f"{sys.argv[2]}: no HTTP response", file=sys.stderr)
        return 1
    head, sep, body = output[start:].partition(b"\r\n\r\n")
    lines = head.split(b"\r\n")
    fields = {}
    for line in lines[1:]:
        name, _, value = line.partition(b":")
        fields[name.strip().lower()] = value.strip()
    problems = []
    if not sep:
        problems.append("no blank line after the header")
    if not lines[0].startswith(b"HTTP/1.1 200 "):
        problems.append(f"status {lines[0]!r}")
    if fields.get(b"content-type") != b"application/json":
        problems.append(f"Content-Type {fields.get(b'content-type')!r}")
    if fields.get(b"content-length") != str(len(body)).encode():
        problems.append(f"Content-Length {fields.get(b'content-length')!r} for {len(body)} bytes")
    if body != expected:
        problems.append(f"body {body!r}, expected {expected!r}")
    for problem in problems:
        print(f"{sys.argv[2]}: {problem}", file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
