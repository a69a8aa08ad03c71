#!/usr/bin/env python3
"""A scripted DNS server for the end-to-end tests: responder.py ADDRESS MODE [LOG].

Listens on ADDRESS, UDP port 53, writes the name of every query it reads to
LOG (one line each, as it came), and answers by MODE:
  silent   reads every query and never answers
  slow-mx  answers the A query at once with an address and one mail exchanger
           (mx1.<name>, preference 10), the MX query after 3 seconds with a
           second mail exchanger (mx2.<name>, preference 20), and the AAAA
           query at once without records
"""

import os
import socket
import sys
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import dnsmsg  # noqa: E402

MX_DELAY = 3.0


def main():
    address, mode = sys.argv[1], sys.argv[2]
    log = open(sys.argv[3], "a", buffering=1) if len(sys.argv) > 3 else None
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind((address, 53))
    while True:
        query, peer = sock.recvfrom(512)
        if len(query) < 12:
            continue
        _, name, qtype = dnsmsg.read_question(query)
        if log:
            log.write(name + "\n")
        if mode == "silent":
            continue
        if qtype == dnsmsg.A:
            a = dnsmsg.rr(name, dnsmsg.A, bytes([192, 0, 2, 10]))
            mx1 = dnsmsg.rr(name, dnsmsg.MX, dnsmsg.mx(10, "mx1." + name))
            sock.sendto(dnsmsg.reply(query, [a], [mx1]), peer)
        elif qtype == dnsmsg.MX:
            mx2 = dnsmsg.rr(name, dnsmsg.MX, dnsmsg.mx(20, "mx2." + name))
            threading.Timer(MX_DELAY, sock.sendto, (dnsmsg.reply(query, [mx2]), peer)).start()
        elif qtype == dnsmsg.AAAA:
            sock.sendto(dnsmsg.reply(query, []), peer)


if __name__ == "__main__":
    main()
