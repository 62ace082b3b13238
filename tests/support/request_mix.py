#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
"""Sends a server the request mix an installed endpoint must answer exactly.

Usage: request_mix.py [--transport http|h2|h1.1] NAME URL EXPECTED_BODY_FILE
                      [BODY_LIMIT]

The requests of tests/support/requests.json (GET with and without a query,
HEAD, HTTP/1.0, a range, a POST with no body and POSTs with 30-byte, 16 KB,
200 KB and 2 MiB bodies): each 100 times one after another and 200 times 16
at a time, with a 5 s limit per request. The 100 are one curl, the 200 are
16 curls side by side, each sending its share one after another: a curl
for each request cost about 15 ms of CPU, most of the mix's time. Each
curl keeps its connection for the next request where the server lets it
(HTTP/1.1 keep-alive, HTTP/2 streams) and makes a new one, with a full TLS
handshake, where it doesn't. A reply is exact when
its status is 200, its type application/json, its Content-Length the
expected body's and its body those bytes (none for HEAD), over the HTTP
version the transport asks for. The transport is plain HTTP (http, the
default) or HTTPS with HTTP/2 (h2) or HTTP/1.1 (h1.1), as admins serve;
the servers' certificate is Debian's self-signed snakeoil one, so it is not
verified. The HTTP/1.0 requests stay HTTP/1.0 on every transport. A body larger
than BODY_LIMIT bytes, where the setup sets one, must get a prompt 413
(within a second) instead, or over HTTP/2 a prompt stream reset. Prints a
line of counts per request kind and exits 1 unless every reply was as it
must be.
"""
import argparse
import collections
import concurrent.futures
import json
import os
import subprocess
import sys
import tempfile
import time

# The requests every server must answer exactly, shared with the C++ tests.
REQUEST_TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                             "requests.json")


def request_kinds(folder):
    """(name, curl arguments, body size) of each kind of request."""
    with open(REQUEST_TABLE) as f:
        table = json.load(f)
    pattern = table["body_pattern"].encode()
    kinds = []
    for row in table["requests"]:
        args, size = list(row["curl"]), row.get("body_bytes", 0)
        if size:
            path = os.path.join(folder, row["name"])
            with open(path, "wb") as f:
                f.write((pattern * (size // len(pattern) + 1))[:size])
            args += ["--data-binary", "@" + path]
        kinds.append((row["name"], args, size))
    return kinds


# curl's arguments for each transport and the HTTP version it must give.
TRANSPORTS = {"http": ([], "1.1"), "h2": (["--insecure", "--http2"], "2"),
              "h1.1": (["--insecure", "--http1.1"], "1.1")}


def curl_arguments(args, transport):
    """curl's arguments for a kind of request, and the HTTP version it must
    come back with (None: any)."""
    transport_args, version = TRANSPORTS[transport]
    if "--http1.0" in args:
        # Servers answer an HTTP/1.0 request with their own version. Over
        # TLS, no ALPN, as HTTP/1.0 clients do: Apache refuses the
        # handshake for an "http/1.0" that its Protocols don't list.
        if transport_args:
            transport_args = ["--insecure", "--no-alpn"]
        version = None
    if transport_args:
        # A full handshake each time, as a new client makes.
        transport_args = transport_args + ["--no-sessionid"]
    return transport_args + args, version


def batch(url, args, expected, transport, count, folder):
    """Sends the request count times, one after another, through one curl:
    what came back each time (see classify)."""
    arguments, version = curl_arguments(args, transport)
    command = ["curl", "-s", "-i", "--max-time", "5", "--write-out",
               "%{filename_effective} %{exitcode} %{http_version} "
               "%{time_total}\n"] + arguments
    outputs = [os.path.join(folder, "reply-%d" % i) for i in range(count)]
    for output in outputs:
        command += ["-o", output, url]
    run = subprocess.run(command, capture_output=True)
    done = {}
    for line in run.stdout.decode().splitlines():
        output, exit_code, http_version, seconds = line.split(" ")
        done[output] = (int(exit_code), http_version, float(seconds))
    results = []
    for output in outputs:
        if output not in done:
            results.append("not sent (curl exit %d)" % run.returncode)
            continue
        raw = b""
        if os.path.exists(output):
            with open(output, "rb") as f:
                raw = f.read()
            os.unlink(output)
        results.append(classify(raw, *done[output], version, args, expected,
                                transport))
    return results


def classify(raw, exit_code, http_version, seconds, version, args, expected,
             transport):
    """exact, 413 (prompt or slow), hang, empty, or what else came back."""
    if exit_code == 28:
        return "hang"
    if exit_code == 52:
        return "empty"
    # Over HTTP/2 Apache refuses a large body with its 413 and then resets
    # the stream the client still sends on; curl often reports the reset
    # alone (exit 92). Prompt, that is a refusal too.
    if exit_code == 92 and transport == "h2":
        return "reset" if seconds < 1 else "slow reset"
    if exit_code != 0:
        return "curl exit %d" % exit_code
    head, _, body = raw.partition(b"\r\n\r\n")
    # curl asks before sending a large body: "HTTP/1.1 100 Continue" first.
    while head.split(b" ")[1:2] == [b"100"]:
        head, _, body = body.partition(b"\r\n\r\n")
    lines = head.split(b"\r\n")
    status = lines[0].split(b" ")[1:2]
    fields = {}
    for line in lines[1:]:
        name, _, value = line.partition(b":")
        fields[name.strip().lower()] = value.strip()
    if status == [b"413"]:
        return "413" if seconds < 1 else "slow 413"
    if version is not None and http_version != version:
        return "HTTP/%s" % http_version
    if status != [b"200"]:
        return "status %s" % b" ".join(status).decode()
    if fields.get(b"content-type") != b"application/json":
        return "type %r" % fields.get(b"content-type")
    if fields.get(b"content-length") != str(len(expected)).encode():
        return "length %r" % fields.get(b"content-length")
    want = b"" if "-I" in args else expected
    return "exact" if body == want else "other body"


def summary(counts):
    return ", ".join("%d %s" % (n, what) for what, n in sorted(counts.items()))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--transport", choices=TRANSPORTS, default="http")
    parser.add_argument("name")
    parser.add_argument("url")
    parser.add_argument("expected_file")
    parser.add_argument("limit", type=int, nargs="?")
    options = parser.parse_args()
    name, url, transport = options.name, options.url, options.transport
    limit = options.limit
    with open(options.expected_file, "rb") as f:
        expected = f.read()
    failed = 0
    with tempfile.TemporaryDirectory() as folder:
        for kind, args, size in request_kinds(folder):
            want = {"exact"}
            if limit is not None and size > limit:
                want = {"413", "reset"} if transport == "h2" else {"413"}
            started = time.monotonic()
            serial = collections.Counter(batch(
                url, args, expected, transport, 100,
                tempfile.mkdtemp(dir=folder)))
            # 200 as 16 curls side by side: 8 send 13, 8 send 12.
            shares = [200 // 16 + (i < 200 % 16) for i in range(16)]
            with concurrent.futures.ThreadPoolExecutor(16) as pool:
                parallel = collections.Counter(
                    what for results in pool.map(
                        lambda share: batch(url, args, expected, transport,
                                            share,
                                            tempfile.mkdtemp(dir=folder)),
                        shares)
                    for what in results)
            for counts in serial, parallel:
                failed += sum(n for what, n in counts.items()
                              if what not in want)
            print("%s %s %s: 100 in a row: %s; 200 16 at a time: %s (%.1f s)"
                  % (name, transport, kind, summary(serial),
                     summary(parallel), time.monotonic() - started))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
