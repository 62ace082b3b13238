#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The getgroups authors
# SPDX-License-Identifier: MIT
# The same endpoint as a plain script: the data file's sections as JSON.
import configparser
import json
import sys

parser = configparser.ConfigParser(interpolation=None, strict=False,
                                   comment_prefixes=("#",))
try:
    with open("data.conf", encoding="utf-8") as data:
        parser.read_file(data)
    reply = {"Status": 0, "Groups": parser.sections()}
except (OSError, UnicodeError, configparser.Error):
    reply = {"Status": 4}
body = json.dumps(reply, ensure_ascii=False).encode()
sys.stdout.buffer.write(b"Content-Type: application/json\r\n"
                        b"Content-Length: %d\r\n\r\n" % len(body) + body)
