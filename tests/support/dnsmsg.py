"""DNS messages for the test scripts: the builders that the scripted responder
of the end-to-end tests, the fuzz corpus writer and the forgery benchmark share.

Names are given dotted ("mail.example.com") or as bytes already in wire form
(a compression pointer, say). Every record is of class IN.
"""

import struct

A, NS, CNAME, SOA, PTR, MX, TXT, AAAA, OPT = 1, 2, 5, 6, 12, 15, 16, 28, 41
COOKIE = 10


def name(dotted):
    """A name in wire form, uncompressed; empty labels are left out."""
    out = b""
    for label in dotted.split("."):
        if label:
            out += bytes([len(label)]) + label.encode()
    return out + b"\0"


def wire(owner):
    return owner if isinstance(owner, bytes) else name(owner)


def ptr(offset):
    """A compression pointer to OFFSET (14 bits: below 16,384)."""
    assert 0 <= offset < 0x4000
    return bytes([0xC0 | (offset >> 8), offset & 0xFF])


def header(ident, flags, qd=0, an=0, ns=0, ar=0):
    return struct.pack(">HHHHHH", ident, flags, qd, an, ns, ar)


def question(qname, qtype):
    """A question entry (the question section of a one-question message)."""
    return wire(qname) + struct.pack(">HH", qtype, 1)


def rr(owner, rtype, rdata, ttl=3600):
    return wire(owner) + struct.pack(">HHIH", rtype, 1, ttl, len(rdata)) + rdata


def mx(preference, exchange):
    """The RDATA of an MX record."""
    return struct.pack(">H", preference) + wire(exchange)


def read_question(message):
    """The question section of a query, and the name and type it asks for."""
    pos = 12
    labels = []
    while pos < len(message) and message[pos] != 0:
        length = message[pos]
        labels.append(message[pos + 1:pos + 1 + length].decode(errors="replace"))
        pos += 1 + length
    pos += 1
    qtype = struct.unpack(">H", message[pos:pos + 2])[0] if pos + 2 <= len(message) else 0
    return message[12:pos + 4], ".".join(labels), qtype


def reply(query, answers, additional=(), flags=0x8180):
    """The reply to QUERY: its ID and question, then the records given."""
    section, _, _ = read_question(query)
    ident = struct.unpack(">H", query[:2])[0]
    return (header(ident, flags, 1, len(answers), 0, len(additional)) + section
            + b"".join(answers) + b"".join(additional))


def opt(options=b"", extended_rcode=0, payload=1232):
    """An OPT record (RFC 6891): the root name, the payload size, the upper
    eight bits of the response code, version 0, and OPTIONS as its RDATA."""
    return b"\0" + struct.pack(">HHBBHH", OPT, payload, extended_rcode, 0, 0, len(options)) + options


def option(code, data):
    """One EDNS option: its code, its length and DATA."""
    return struct.pack(">HH", code, len(data)) + data


def with_additional(message, *records):
    """MESSAGE with RECORDS behind it, counted in ARCOUNT."""
    count = struct.unpack(">H", message[10:12])[0] + len(records)
    return message[:10] + struct.pack(">H", count) + message[12:] + b"".join(records)
