#!/usr/bin/env python3
"""A scripted DNS server for the end-to-end tests: responder.py ADDRESS MODE.

Listens on ADDRESS, UDP port 53, and answers by MODE:
  silent   reads every query and never answers
  slow-mx  answers the A query at once with an address and one mail exchanger
           (mx1.<name>, preference 10), and the MX query after 3 seconds with a
           second mail exchanger (mx2.<name>, preference 20)
"""

import socket
import struct
import sys
import threading
import time

MX_DELAY = 3.0


def encode_name(name):
    out = b""
    for label in name.rstrip(".").split("."):
        if label:
            out += bytes([len(label)]) + label.encode()
    return out + b"\0"


def question(query):
    """The question section of a query and the name and type it asks for."""
    pos = 12
    labels = []
    while pos < len(query) and query[pos] != 0:
        length = query[pos]
        labels.append(query[pos + 1:pos + 1 + length].decode(errors="replace"))
        pos += 1 + length
    pos += 1
    qtype = struct.unpack(">H", query[pos:pos + 2])[0] if pos + 2 <= len(query) else 0
    return query[12:pos + 4], ".".join(labels), qtype


def record(name, rtype, ttl, rdata):
    return encode_name(name) + struct.pack(">HHIH", rtype, 1, ttl, len(rdata)) + rdata


def mx(name, preference, exchange):
    return record(name, 15, 3600, struct.pack(">H", preference) + encode_name(exchange))


def reply(query, answers, additional):
    section, _, _ = question(query)
    header = query[:2] + struct.pack(">HHHHH", 0x8180, 1, len(answers), 0, len(additional))
    return header + section + b"".join(answers) + b"".join(additional)


def main():
    address, mode = sys.argv[1], sys.argv[2]
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind((address, 53))
    while True:
        query, peer = sock.recvfrom(512)
        if mode == "silent" or len(query) < 12:
            continue
        _, name, qtype = question(query)
        if qtype == 1:
            a = record(name, 1, 3600, bytes([192, 0, 2, 10]))
            sock.sendto(reply(query, [a], [mx(name, 10, "mx1." + name)]), peer)
        elif qtype == 15:
            answer = reply(query, [mx(name, 20, "mx2." + name)], [])
            threading.Timer(MX_DELAY, sock.sendto, (answer, peer)).start()


if __name__ == "__main__":
    main()
