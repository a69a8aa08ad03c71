#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/.

The seeds are the replies and texts of the unit tests: the worked replies to
the A, MX and AAAA queries for example.com, a reverse lookup's PTR reply, an SOA reply, a reply that fills the
512 bytes of a datagram, a longer reply as TCP brings it, replies with OPT
records and cookies (sound and malformed), the hostile replies of 65,535
bytes that make every name a long chain of pointers, replies that hold every
record type the zone-file text knows (one per family: the classic types, text
strings, DNSSEC with its type bitmaps, SVCB and HTTPS, LOC and EUI), the
names the query builder must accept or refuse, the user's texts (names,
addresses, types, querka-cli's words, ill-formed UTF-8), update-server
replies with and without their tags, and the lookups that the exchange's
responder plays.

Two more hostile replies, in the same form, go to bench/replies/ for the
benchmark and the unit tests: each takes milliseconds to read, which as a
seed would slow the fuzzing down tenfold.
"""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "support"))
from dnsmsg import (A, AAAA, CNAME, COOKIE, MX, NS, PTR, SOA, TXT, header, mx, name, opt, option,  # noqa: E402
                    ptr, question, rr, with_additional)

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")
BENCH_REPLIES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "bench", "replies")

# The header that every seed reply starts with (only the question counted),
# then the question for example.com at offset 12, ending at 29.
HEADER = header(0x1234, 0x8180, qd=1)


def query(qtype, qname="example.com"):
    return HEADER + question(qname, qtype)


def a_reply_with_glue():
    # Address, then a name server whose address record points at its RDATA.
    q = query(A)
    body = rr(ptr(12), A, bytes([192, 0, 2, 10]))
    body += rr(ptr(12), NS, b"\x03ns1" + ptr(12), 86400)
    body += rr(ptr(57), A, bytes([198, 51, 100, 5]), 86400)
    return q + body


def mx_reply():
    q = query(MX)
    body = rr(ptr(12), MX, mx(10, b"\x04mail" + ptr(12)))
    body += rr(ptr(43), A, bytes([192, 0, 2, 25]))
    return q + body


def soa_reply():
    q = query(MX)
    rdata = b"\x03ns1" + ptr(12) + b"\x0ahostmaster" + ptr(12) + bytes(20)
    return q + rr(ptr(12), SOA, rdata)


def aaaa_reply():
    # An alias, the IPv6 address of its target, and one of another name.
    q = query(AAAA)
    body = rr(ptr(12), CNAME, b"\x03www" + ptr(12))
    body += rr(ptr(41), AAAA, bytes([0x20, 0x01, 0x0d, 0xb8] + [0] * 11 + [1]))
    body += rr("other.example", AAAA, bytes(16))
    return q + body


def ptr_reply():
    # A reverse lookup's reply: an alias into a sub-block (RFC 2317), the
    # alias's host name, a second one of the asked name, and a name server
    # with its address.
    q = query(PTR, "1.2.0.192.in-addr.arpa")
    body = rr(ptr(12), CNAME, b"\x011\x040-63" + ptr(14))
    body += rr("1.0-63.2.0.192.in-addr.arpa", PTR, name("host.example.com"))
    body += rr(ptr(12), PTR, name("two.example.com"))
    body += rr(ptr(14), NS, name("ns1.example.com"), 86400)
    body += rr("ns1.example.com", A, bytes([198, 51, 100, 5]), 86400)
    return q + body


# The record types of the zone-file text's seeds, beyond those of dnsmsg.
(HINFO, RP, AFSDB, LOC, SRV, NAPTR, KX, CERT, DNAME, DS, SSHFP, RRSIG, NSEC, DNSKEY, NSEC3, NSEC3PARAM, TLSA,
 SMIMEA, CDS, CDNSKEY, OPENPGPKEY, CSYNC, ZONEMD, SVCB, HTTPS, SPF, EUI48, EUI64, ANY, URI, CAA) = (
    13, 17, 18, 29, 33, 35, 36, 37, 39, 43, 44, 46, 47, 48, 50, 51, 52, 53, 59, 60, 61, 62, 63, 64, 65, 99, 108,
    109, 255, 256, 257)


def string(text):
    """A character-string: its length byte and bytes."""
    return bytes([len(text)]) + text


def records_reply(qtype, records):
    """The reply to QTYPE for example.com holding RECORDS, (type, RDATA) pairs
    owned by the asked name."""
    return query(qtype) + b"".join(rr(ptr(12), rtype, rdata) for rtype, rdata in records)


def classic_reply():
    h = bytes.fromhex
    return records_reply(ANY, [
        (A, h("c0000201")),
        (NS, b"\x03ns1" + ptr(12)),
        (CNAME, name("www.example.net")),
        (SOA, b"\x03ns1" + ptr(12) + b"\x0ahostmaster" + ptr(12) + struct.pack(">5I", 2024010101, 7200, 3600,
                                                                             1209600, 3600)),
        (PTR, name("host.example.com")),
        (MX, mx(10, b"\x04mail" + ptr(12))),
        (RP, name("louie.trantor.umd.edu") + name("lam1.people.umd.edu")),
        (AFSDB, struct.pack(">H", 1) + name("bigbird.toaster.com")),
        (AAAA, h("20010db8000000000000000000000001")),
        (SRV, struct.pack(">3H", 0, 5, 5060) + name("sipserver.example.com")),
        (NAPTR, struct.pack(">2H", 100, 10) + string(b"u") + string(b"E2U+sip")
         + string(b"!^.*$!sip:information@foo.se!i") + name("")),
        (KX, struct.pack(">H", 10) + name("kx.example.com")),
        (CERT, struct.pack(">HHB", 1, 12345, 8) + h("000102")),
        (DNAME, name("example.net")),
        (URI, struct.pack(">2H", 10, 1) + b"ftp://ftp1.example.com/public"),
        (CAA, b"\x00" + string(b"issue") + b"ca.example.net"),
        (CAA, b"\x80" + string(b"tbs") + b"Unknown"),
        (10, h("00ff")),  # NULL: no form of its own
    ])


def text_reply():
    return records_reply(TXT, [
        (TXT, string(b"v=spf1 -all")),
        (TXT, string(b"a") + string(b"b c") + string(b"")),
        (TXT, string(b'say "hi" \\') + string(b"\x09\xff\x7f")),
        (TXT, string(b"x" * 255)),
        (SPF, string(b"v=spf1 -all")),
        (HINFO, string(b"DEC-2060") + string(b"TOPS20")),
        (TXT, b"\x05ab"),  # a string past RDLENGTH
    ])


def dnssec_reply():
    h = bytes.fromhex
    key = h("0103d22a6ca77f35b893206fd35e4c506d8378843709b97e041647e1bff43d8d64c649af1e371973c9e891fce3df519a8c"
            "840a63ee42a6d2ebddbb97035d215aa4e417b1fa45fa11a9741ea2098c1dfa5fb5feb332fd4bc8152089aef36ba644cce241"
            "3b3b72be18cbef8da253f4e93d2103866d9234a2e28df529a67d5468dbefe3")
    digest = h("d2abde240d7cd3ee6b4b28c54df034b97983a1d16e8a410e4561cb106618e971")
    return records_reply(DNSKEY, [
        (DNSKEY, struct.pack(">HBB", 256, 3, 5) + key),
        (RRSIG, struct.pack(">HBBIIIH", A, 5, 3, 86400, 0x3e7c9dd7, 0x3e5510d7, 2642) + ptr(12) + key[:64]),
        (NSEC, name("host.example.com") + h("0006400100000003041b") + bytes(26) + b"\x20"),
        (DS, h("ec4505012bb183af5f22588179a53b0a98631fad1a292118")),
        (NSEC3, h("0101000c04aabbccdd14174eb2409fe28bcb4887a1836f957f0a8425e27b000722010000000290")),
        (NSEC3PARAM, h("0100000c04aabbccdd")),
        (SSHFP, h("0201123456789abcdef67890123456789abcdef67890")),
        (TLSA, h("000001") + digest),
        (SMIMEA, h("030001") + digest),
        (CDS, h("0000000000")),
        (CDNSKEY, h("0000030000")),
        (OPENPGPKEY, h("000102ff")),
        (CSYNC, h("00000042 0003 0004 60000008")),
        (ZONEMD, struct.pack(">IBB", 2018031900, 1, 1) + digest),
        (NSEC, name("") + h("00014001 40")),  # windows out of order
    ])


def svcb_reply():
    h = bytes.fromhex
    foo = name("foo.example.com")
    return records_reply(HTTPS, [
        (HTTPS, h("0001 00 0001 0006 026832026833 0004 0004 c0000201")),
        (HTTPS, struct.pack(">H", 0) + foo),
        (SVCB, struct.pack(">H", 16) + foo + h("0003 0002 0035")),
        (SVCB, struct.pack(">H", 1) + foo + h("029b 0009 68656c6c6fd2716f6f")),
        (SVCB, struct.pack(">H", 1) + foo + h("0006 0020 20010db8000000000000000000000001"
                                              "20010db8000000000000000000530001")),
        (SVCB, struct.pack(">H", 16) + name("foo.example.org")
         + h("0000 0004 0001 0004 0001 0009 026832 0568332d3139 0004 0004 c0000201")),
        (HTTPS, h("0001 00 0001 0003 026832 0002 0000 0004 0008 c0000201c0000202 0005 0003 000102"
                  "0007 0010 2f646e732d71756572797b3f646e737d ffff 0000")),
        (SVCB, h("0001 00 0003 0002 0035 0001 0003 026832")),  # keys out of order
    ])


def loc_eui_reply():
    h = bytes.fromhex
    return records_reply(ANY, [
        (LOC, h("00331613 89172dd0 70be15f0 00988d20")),
        (LOC, h("00001011 7fffffff a69fb200 0098c6b9")),
        (EUI48, h("00005e00532a")),
        (EUI64, h("00005eef1000002a")),
        (LOC, h("01331613 89172dd0 70be15f0 00988d20")),  # version 1
    ])


def full_reply():
    """Every kind of record the reader knows, repeated until 512 bytes."""
    m = bytearray(query(A))
    ns_names = []
    i = 0
    while True:
        kind = i % 6
        if kind == 0:
            rec = rr(ptr(12), A, bytes([192, 0, 2, i & 0xFF]))
        elif kind == 1:
            ns_names.append(len(m) + 12)
            rec = rr(ptr(12), NS, bytes([3]) + b"ns%d" % (i % 10) + ptr(12), 86400)
        elif kind == 2:
            rec = rr(ptr(ns_names[-1]), A, bytes([198, 51, 100, i & 0xFF]), 86400)
        elif kind == 3:
            rec = rr(ptr(12), MX, mx(i, b"\x02mx" + ptr(12)))
        elif kind == 4:
            rec = rr(ptr(12), CNAME, b"\x05alias" + ptr(12))
        else:
            rec = rr(ptr(12), SOA, b"\x03ns1" + ptr(12) + b"\x0ahostmaster" + ptr(12) + bytes(20))
        if len(m) + len(rec) > 512:
            break
        m += rec
        i += 1
    # Pad with one unknown record so that the reply ends exactly at 512.
    room = 512 - len(m)
    if room >= 12:
        m += rr(ptr(12), TXT, bytes(room - 12))
    return bytes(m)


def tcp_reply():
    """A reply as TCP brings it: a hundred addresses, then a name server, an
    exchanger and a glue record whose pointers lead past the first 512 bytes."""
    m = bytearray(query(A))
    for i in range(100):
        m += rr(ptr(12), A, bytes([10, 0, i >> 8, i & 0xFF]))
    ns_rdata = len(m) + 12
    m += rr(ptr(12), NS, b"\x03ns1" + ptr(12), 86400)
    m += rr(ptr(12), MX, mx(5, ptr(ns_rdata)))
    m += rr(ptr(ns_rdata), A, bytes([198, 51, 100, 5]), 86400)
    return bytes(m)


# The hostile family: replies of 65,535 bytes, as TCP may bring them, whose
# names cost as much as a reader lets them. Each begins with a sound address
# and exchanger, so that a reading shows them whatever it makes of the rest,
# then lays out its names and repeats one record to the end.
HOSTILE_SIZE = 65535


def pointer_chain(m):
    """A TXT record holding pointers up to the last offset a pointer can reach
    (16 KiB), each to the one before it, the first to the question's name.
    Returns a pointer to the far end, some 8,150 pointers away from a label."""
    chain = len(m) + 12  # the TXT record's RDATA
    pointers = (0x4000 - chain) // 2
    m += rr(ptr(12), TXT, ptr(12) + b"".join(ptr(chain + 2 * i) for i in range(pointers - 1)))
    return ptr(chain + 2 * (pointers - 1))


def label_chain(m):
    """A TXT record holding 127 links, each a one-byte label and a pointer to
    the link before it (the first ends with the zero byte): the name at the
    last link is 255 octets long, a sound name behind 126 pointers. Returns a
    pointer to that link."""
    start = len(m) + 12  # the TXT record's RDATA

    def link(i):
        return start if i == 0 else start + 3 + 4 * (i - 1)

    m += rr(ptr(12), TXT, b"\x01x\0" + b"".join(b"\x01x" + ptr(link(i - 1)) for i in range(1, 127)))
    return ptr(link(126))


def long_name(last):
    """A name of 255 octets (four labels) whose last byte is LAST."""
    return name(".".join(["x" * 63] * 3 + ["x" * 60 + last]))


def hostile_reply(kind):
    if kind == "aaaa":
        # The reply to the AAAA query: its sound record is an IPv6 address.
        m = bytearray(query(AAAA))
        m += rr(ptr(12), AAAA, bytes([0x20, 0x01, 0x0d, 0xb8] + [0] * 11 + [1]))
    else:
        m = bytearray(query(A))
        m += rr(ptr(12), A, bytes([192, 0, 2, 1]))
        m += rr(ptr(12), MX, mx(10, b"\x04mail" + ptr(12)))
    if kind == "labels":
        # Every exchanger is the longest sound name, read in full and shown.
        far = label_chain(m)
        record = rr(far, MX, mx(1, far))
    elif kind == "compare":
        # Name servers and aliases enough to fill the reader's tables
        # (kMaxWaitingServers, kMaxAliases), and address records whose owner
        # differs from each of them only in its last byte: every owner is
        # compared in full with every one.
        for i in range(16):
            m += rr(ptr(12), NS, long_name("abcdefghijklmnop"[i]))
        for i in range(8):
            m += rr(ptr(12), CNAME, long_name("qrstuvwx"[i]))
        owner = len(m)
        m += rr(long_name("z"), A, bytes([198, 51, 100, 1]))
        record = rr(ptr(owner), A, bytes([198, 51, 100, 1]))
    else:
        far = pointer_chain(m)
        record = {
            "ns": rr(far, NS, far),
            "cname": rr(far, CNAME, far),
            "mx": rr(far, MX, mx(1, far)),
            "soa": rr(far, SOA, far + far + bytes(20)),
            "a": rr(far, A, bytes([198, 51, 100, 1])),  # an owner that must be compared
            "aaaa": rr(far, AAAA, bytes(range(16))),
        }[kind]
    count = (HOSTILE_SIZE - len(m)) // len(record)
    room = HOSTILE_SIZE - len(m) - count * len(record)
    if room and room < 12:  # too little for a record of its own: take one back
        count -= 1
        room += len(record)
    m += record * count
    if room:
        m += rr(ptr(12), TXT, bytes(room - 12))
    assert len(m) == HOSTILE_SIZE
    return bytes(m)


def skip_name(m, p):
    """The offset behind the name at P in place, or None past the end."""
    while p < len(m):
        if m[p] == 0:
            return p + 1
        if m[p] >= 0xC0:
            return p + 2 if p + 2 <= len(m) else None
        p += 1 + m[p]
    return None


def counted(reply):
    """REPLY with ANCOUNT set to the number of whole records behind its one
    question: the reader reads as many records as the header counts."""
    if len(reply) < 12:
        return reply
    p = skip_name(reply, 12)
    p = None if p is None else p + 4
    count = 0
    while p is not None and p + 10 <= len(reply):
        q = skip_name(reply, p)
        if q is None or q + 10 > len(reply):
            break
        end = q + 10 + struct.unpack(">H", reply[q + 8:q + 10])[0]
        if end > len(reply):
            break
        count, p = count + 1, end
    return reply[:6] + struct.pack(">H", count) + reply[8:]


CLIENT_COOKIE = bytes(range(0xC1, 0xC9))


def edns_replies():
    """Replies with OPT records: a cookie echoed with a server cookie, the
    extended response codes, options of every length around a cookie's, and
    the malformed ones: two OPT records, one among the answers."""
    cookie = option(COOKIE, CLIENT_COOKIE + bytes(8))
    ad = bytearray(counted(a_reply_with_glue()))
    ad[3] |= 0x20
    return {
        "opt_cookie": with_additional(counted(a_reply_with_glue()), opt(cookie)),
        "opt_badvers": with_additional(counted(query(A)), opt(extended_rcode=1)),
        "opt_badcookie": with_additional(counted(query(A))[:3] + b"\x87" + counted(query(A))[4:],
                                         opt(cookie, extended_rcode=1)),
        "opt_options_ad": with_additional(bytes(ad), opt(option(12, bytes(3)) + option(COOKIE, CLIENT_COOKIE)
                                                         + option(COOKIE, CLIENT_COOKIE + bytes(32))
                                                         + option(COOKIE, CLIENT_COOKIE + bytes(33)))),
        "opt_twice": with_additional(counted(mx_reply()), opt(cookie), opt()),
        "opt_in_answers": counted(query(A) + opt() + rr(ptr(12), A, bytes([192, 0, 2, 1]))),
    }


def exchange_seeds():
    """Lookups of q.test as fuzz_exchange's responder plays them (see
    exchange_fuzz.cpp): chunks of [kind][length][bytes], each reply under
    the ID of its query and with the cookie marker (eight 0xCC bytes) where
    the client cookie goes back."""
    marker = b"\xcc" * 8
    cookie = opt(option(COOKIE, marker + bytes(range(0x50, 0x58))))

    def chunk(kind, data):
        return bytes([kind]) + struct.pack(">H", len(data)) + data

    def answer(qtype, rdata, flags=0x8180, additional=cookie, ext=None):
        records = [rr(ptr(12), qtype, rdata)] if rdata is not None else []
        message = header(0, flags, 1, len(records)) + question("q.test", qtype) + b"".join(records)
        return with_additional(message, additional) if additional is not None else message

    a = answer(A, bytes([192, 0, 2, 1]))
    mx_ = answer(MX, mx(5, b"\x02mx" + ptr(12)))
    aaaa = answer(AAAA, None)
    whole = chunk(0, a) + chunk(0, mx_) + chunk(0, aaaa)
    forged = bytearray(a)
    forged[0:2] = b"\xab\xcd"
    cut = bytearray(answer(A, None))
    cut[2] |= 0x02
    tcp_reply = answer(A, bytes([192, 0, 2, 2]))
    badcookie = bytearray(answer(A, None, additional=opt(option(COOKIE, marker + bytes(8)), extended_rcode=1)))
    badcookie[3] = 0x87
    return {
        "answered": whole,
        "forgery_first": chunk(4, bytes(forged)) + chunk(1, a) + chunk(0, mx_) + chunk(0, aaaa),
        "truncated_tcp": chunk(0, bytes(cut)) + chunk(0, mx_) + chunk(0, aaaa)
                         + chunk(2, struct.pack(">H", len(tcp_reply)) + tcp_reply),
        "formerr_echo": chunk(0, answer(A, None, 0x8181, opt(option(COOKIE, marker)))) + chunk(0, mx_)
                        + chunk(0, aaaa) + chunk(0, answer(A, bytes([192, 0, 2, 1]), additional=opt())),
        "formerr_plain": chunk(0, answer(A, None, 0x8181, None)) + chunk(0, mx_) + chunk(0, aaaa)
                         + chunk(0, answer(A, bytes([192, 0, 2, 1]), additional=None)),
        "badcookie": chunk(0, bytes(badcookie)) + chunk(0, mx_) + chunk(0, aaaa) + chunk(0, a),
        "mx_lost": chunk(0, a) + chunk(0, b"") + chunk(0, aaaa) + chunk(0, mx_),
    }


# The first byte of a seed: the type of the query the reply answers, as
# SeedQueryType in tests/support/reply_seed.h reads it.
SEED_TYPES = {A: 0, MX: 1, AAAA: 2, PTR: 3, ANY: 4, TXT: 5, DNSKEY: 6, HTTPS: 7}


def reply_seed(query_type, query_length, reply, recount=True):
    return bytes([SEED_TYPES[query_type]]) + struct.pack(">H", query_length) + (counted(reply) if recount else reply)


def main():
    seeds = {
        "reply_reader": {
            "a_glue": reply_seed(A, 29, a_reply_with_glue()),
            "mx": reply_seed(MX, 29, mx_reply()),
            "soa": reply_seed(MX, 29, soa_reply()),
            "full_512": reply_seed(A, 29, full_reply()),
            "tcp_long": reply_seed(A, 29, tcp_reply()),
            "question_only": reply_seed(A, 29, query(A)),
            "short": reply_seed(A, 29, HEADER),
            "loop": reply_seed(A, 29, query(A) + rr(ptr(12), CNAME, ptr(41))),
            "written_out_owner": reply_seed(A, 29, query(A) + rr("example.com", A, b"\x0a\0\0\1")),
            "aaaa": reply_seed(AAAA, 29, aaaa_reply()),
            "ptr": reply_seed(PTR, 40, ptr_reply()),
            **{"hostile_" + kind: reply_seed(A, 29, hostile_reply(kind))
               for kind in ("ns", "cname", "mx", "soa", "a")},
            "hostile_aaaa": reply_seed(AAAA, 29, hostile_reply("aaaa")),
            "rdata_classic": reply_seed(ANY, 29, classic_reply()),
            "rdata_text": reply_seed(TXT, 29, text_reply()),
            "rdata_dnssec": reply_seed(DNSKEY, 29, dnssec_reply()),
            "rdata_svcb": reply_seed(HTTPS, 29, svcb_reply()),
            "rdata_loc_eui": reply_seed(ANY, 29, loc_eui_reply()),
            **{kind: reply_seed(A, 29, reply, recount=False) for kind, reply in edns_replies().items()},
        },
        "exchange": exchange_seeds(),
        "query_builder": {
            "plain": b"example.com",
            "trailing_dot": b"example.com.",
            "root": b".",
            "leading_dot": b".example.com",
            "double_dot": b"example..com",
            "label_63": b"x" * 63 + b".com",
            "label_64": b"x" * 64 + b".com",
            "long_255": b"a" * 255,
            "name_253": b".".join([b"x" * 63] * 3 + [b"x" * 61]),
            "odd_bytes": b"a\\b.c d.\x7f\xff",
        },
        # A field's text up to its first zero, and every part of the input
        # as querka-cli's words, split at the zeros.
        "user_text": {
            "name": b"  querka.test\t",
            "idn": "b\u00fccher.example".encode(),
            "idn_bad": "xn--a.\u00e9\u200d.example".encode(),
            "ipv4": b"192.0.2.10",
            "ipv4_dot": b"192.0.2.10.",
            "ipv4_other": b"0x7f.1",
            "ipv6": b"2001:db8::1",
            "ipv6_v4": b"::ffff:192.0.2.1",
            "ipv6_zone": b"fe80::1%lo",
            "bracketed": b"[::1]:53",
            "type": b"caa",
            "type_number": b"TYPE65535",
            "type_over": b"type65536",
            "words": b"-t\0TXT\0--type\0a\0querka.test\0@127.53.0.1\0::1",
            "words_end": b"--json\0--no-edns\0--\0-h\0@x",
            "words_help": b"-x\0-h",
            "words_types": b"\0".join([b"-t\0" + t for t in (b"A", b"NS", b"CNAME", b"SOA", b"PTR", b"MX", b"TXT",
                                                              b"AAAA", b"SRV", b"DS", b"RRSIG", b"NSEC", b"DNSKEY",
                                                              b"TLSA", b"SVCB", b"HTTPS", b"CAA")] + [b"q"]),
            "utf8_bad": b"caf\xc3\xa9 \x80 \xc0\xaf \xed\xa0\x80 \xf4\x90\x80\x80 \xf0\x9f\x98\x80 \"\\\x01\x7f",
        },
        "update_reply": {
            "update": b"\xff" + b"HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\n\r\n"
                      b"<new>true</new><link>http://www.querka.example/download.html</link>\n",
            "no_update": b"\xff" + b"HTTP/1.0 200 OK\r\n\r\n<new>false</new>\n",
            "link_first": b"\x10" + b"<link>https://a.example/x</link><new>TRUE</new>\n",
            "error_page": b"\xff" + b"HTTP/1.0 404 Not Found\r\n\r\n<html>Not Found</html>",
            "cut_after_tag": b"\xff" + b"<new>",
            "link_in_link": b"\x03" + b"<new>t</new><link>http://x/link/</link>.",
        },
    }
    folders = {os.path.join(ROOT, target): files for target, files in seeds.items()}
    folders[BENCH_REPLIES] = {"hostile_" + kind: reply_seed(A, 29, hostile_reply(kind))
                              for kind in ("labels", "compare")}
    for folder, files in folders.items():
        os.makedirs(folder, exist_ok=True)
        for file_name, data in files.items():
            with open(os.path.join(folder, file_name), "wb") as f:
                f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
