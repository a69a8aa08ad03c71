#!/usr/bin/env python3
"""A scripted DNS-over-TLS server for the tests: one connection, on
ADDRESS:PORT, with the certificate good.pem of FOLDER (tests/data/dot_certs.sh).
It prints "ready" once it listens, then, as MODE says:

  hello      prints the SNI name and the ALPN protocols of the client's
             hello ("sni=NAME alpn=PROTO", "-" for none) and closes
  silent     takes the connection and never answers the handshake
  close      closes the connection once the handshake has ended
  misframe   sends a message shorter than a header, behind its length, and
             waits for the client to go
  wrong-id   answers each query twice, first with another ID, then rightly,
             and prints "records=N messages=M padded=P" when the client goes:
             the TLS records that carried the queries, the queries in them,
             and those whose length is a multiple of 128

Usage: dot_responder.py FOLDER ADDRESS PORT MODE
"""

import os
import socket
import ssl
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
import dnsmsg  # noqa: E402


def answers(query):
    qname, qtype = dnsmsg.read_question(query)[1:]
    if qtype == dnsmsg.A:
        return [dnsmsg.rr(qname, dnsmsg.A, bytes([192, 0, 2, 10]))]
    if qtype == dnsmsg.MX:
        return [dnsmsg.rr(qname, dnsmsg.MX, dnsmsg.mx(10, "mail." + qname))]
    return []


def framed(message):
    return struct.pack(">H", len(message)) + message


def serve_queries(conn):
    records = messages = padded = 0
    stream = b""
    while True:
        # One read of an SSL socket returns the data of one record at most.
        data = conn.recv(65536)
        if not data:
            break
        records += 1
        stream += data
        while len(stream) >= 2 and len(stream) >= 2 + struct.unpack(">H", stream[:2])[0]:
            length = struct.unpack(">H", stream[:2])[0]
            query, stream = stream[2:2 + length], stream[2 + length:]
            messages += 1
            padded += 1 if length % 128 == 0 else 0
            right = dnsmsg.reply(query, answers(query))
            wrong = struct.pack(">H", (struct.unpack(">H", right[:2])[0] + 1) & 0xFFFF) + right[2:]
            conn.sendall(framed(wrong))
            conn.sendall(framed(right))
    print("records=%d messages=%d padded=%d" % (records, messages, padded), flush=True)


def main():
    folder, address, port, mode = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(folder, "good.pem"), os.path.join(folder, "good.key"))
    hello = {"sni": "-", "alpn": "-"}

    def on_name(_sock, name, _context):
        hello["sni"] = name or "-"

    context.sni_callback = on_name
    context.set_alpn_protocols(["dot"])
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind((address, port))
    listener.listen(1)
    print("ready", flush=True)
    raw, _ = listener.accept()
    if mode == "silent":
        while raw.recv(65536):
            pass
        return
    try:
        conn = context.wrap_socket(raw, server_side=True)
    except (ssl.SSLError, OSError):
        return
    if mode == "hello":
        print("sni=%s alpn=%s" % (hello["sni"], conn.selected_alpn_protocol() or "-"), flush=True)
    elif mode == "misframe":
        conn.sendall(framed(b"\x12\x34\x81"))
        while conn.recv(65536):
            pass
    elif mode == "wrong-id":
        serve_queries(conn)
    elif mode == "close":
        conn = conn.unwrap()  # close_notify
    conn.close()


main()
