#!/usr/bin/env python3
"""A user-space UDP relay that makes a slow, lossy link in front of a DNS server.

Each datagram that reaches LISTEN goes on to UPSTREAM, and each reply from
UPSTREAM goes back to the sender it answers, DELAY seconds later in each
direction (a round trip of twice DELAY). In each direction each datagram is
dropped with probability LOSS, independently, by a seeded random generator of
its own per direction, so that a run can be repeated. Each sender gets its own
socket towards UPSTREAM (as a NAT would), so replies find their way back.
Only UDP: nothing listens on TCP, so a TCP connection to LISTEN is refused.

The delay runs from the moment the kernel took the datagram in (its receive
timestamp), so the relay's own reading latency is not added to it.

    udp_relay.py --listen 127.53.9.2 --upstream 127.53.9.1 --delay 0.05 \
                 --loss 0.1 --seed 1 [--control]

It prints "ready" on standard output once it listens. With --control it reads
commands from standard input, one a line, and exits at its end:

    next LABEL   waits until the link is quiet (nothing queued, nothing
                 received for twice DELAY), answers with one JSON line of the
                 counts since the previous "next" (or the start), then reseeds
                 both generators from SEED and LABEL, so that what comes after
                 meets the same drops whatever came before.

Without --control it runs until it is interrupted. Python 3 standard library
only.
"""

import argparse
import heapq
import json
import os
import random
import selectors
import signal
import socket
import struct
import sys
import time

IDLE_SOCKET_SECONDS = 60.0  # a sender's socket towards UPSTREAM is closed after this long unused
# Linux's SO_TIMESTAMPNS (its value on x86 and Arm), which Python names from 3.12 on.
SO_TIMESTAMPNS = getattr(socket, "SO_TIMESTAMPNS", 35)


def address(text, default_port):
    """"host", "host:port" or "[v6]:port" as (host, port, family)."""
    host, port = text, default_port
    if text.startswith("["):
        host, _, rest = text[1:].partition("]")
        if rest.startswith(":"):
            port = int(rest[1:])
    elif text.count(":") == 1:
        host, port = text.split(":")
        port = int(port)
    family = socket.AF_INET6 if ":" in host else socket.AF_INET
    return host, port, family


class Direction:
    """One way through the relay: its generator and its counts."""

    def __init__(self, name):
        self.name = name
        self.rng = random.Random()
        self.reset()

    def reset(self):
        self.received = self.dropped = self.sent = 0
        self.read_latency = []  # kernel arrival to the relay's read, seconds
        self.delay = []         # kernel arrival to the relay's send, seconds

    def counts(self):
        return {"received": self.received, "dropped": self.dropped, "sent": self.sent,
                "read_latency": self.read_latency, "delay": self.delay}


class Relay:
    def __init__(self, listen, upstream, delay, loss, seed):
        self.upstream = upstream[:2]
        self.upstream_family = upstream[2]
        self.delay, self.loss, self.seed = delay, loss, seed
        self.up, self.down = Direction("up"), Direction("down")
        self.reseed("start")
        self.selector = selectors.DefaultSelector()
        self.listener = self.open(listen[2])
        self.listener.bind(listen[:2])
        self.selector.register(self.listener, selectors.EVENT_READ, None)
        self.towards = {}   # sender -> [socket, last use]
        self.queue = []     # (due, order, socket, payload, destination, direction, arrival)
        self.order = 0
        self.last_arrival = time.monotonic()

    def open(self, family):
        sock = socket.socket(family, socket.SOCK_DGRAM)
        sock.setblocking(False)
        try:
            sock.setsockopt(socket.SOL_SOCKET, SO_TIMESTAMPNS, 1)
        except OSError:
            pass  # no receive timestamps: the delay runs from the relay's read
        return sock

    def reseed(self, label):
        self.up.rng.seed(f"{self.seed}/{label}/up")
        self.down.rng.seed(f"{self.seed}/{label}/down")

    def receive(self, sock):
        """Every datagram waiting on SOCK, with its arrival on the monotonic clock."""
        while True:
            try:
                payload, ancillary, _, sender = sock.recvmsg(65535, 64)
            except (BlockingIOError, InterruptedError):
                return
            except ConnectionRefusedError:
                continue  # an ICMP error left by an earlier send
            now_mono, now_real = time.monotonic(), time.time()
            arrival = now_mono
            for level, kind, data in ancillary:
                if level == socket.SOL_SOCKET and kind == SO_TIMESTAMPNS:
                    seconds, nanoseconds = struct.unpack("qq", data[:16])
                    arrival = now_mono - max(0.0, now_real - (seconds + nanoseconds * 1e-9))
            yield payload, sender, arrival, now_mono

    def admit(self, direction, arrival, read_at):
        direction.received += 1
        direction.read_latency.append(read_at - arrival)
        self.last_arrival = max(self.last_arrival, read_at)
        if self.loss > 0 and direction.rng.random() < self.loss:
            direction.dropped += 1
            return False
        return True

    def schedule(self, arrival, sock, payload, destination, direction):
        self.order += 1
        heapq.heappush(self.queue, (arrival + self.delay, self.order, sock, payload, destination,
                                    direction, arrival))

    def from_sender(self):
        for payload, sender, arrival, read_at in self.receive(self.listener):
            if not self.admit(self.up, arrival, read_at):
                continue
            entry = self.towards.get(sender)
            if entry is None:
                sock = self.open(self.upstream_family)
                sock.connect(self.upstream)
                self.selector.register(sock, selectors.EVENT_READ, sender)
                entry = self.towards[sender] = [sock, read_at]
            entry[1] = read_at
            self.schedule(arrival, entry[0], payload, None, self.up)

    def from_upstream(self, sock, sender):
        for payload, _, arrival, read_at in self.receive(sock):
            if not self.admit(self.down, arrival, read_at):
                continue
            self.towards[sender][1] = read_at
            self.schedule(arrival, self.listener, payload, sender, self.down)

    def send_due(self):
        while self.queue and self.queue[0][0] <= time.monotonic():
            _, _, sock, payload, destination, direction, arrival = heapq.heappop(self.queue)
            try:
                if destination is None:
                    sock.send(payload)
                else:
                    sock.sendto(payload, destination)
            except OSError:
                continue  # the sender has gone, or the socket was closed as idle
            direction.sent += 1
            direction.delay.append(time.monotonic() - arrival)

    def close_idle(self):
        now = time.monotonic()
        for sender, (sock, last) in list(self.towards.items()):
            if now - last > IDLE_SOCKET_SECONDS and not any(item[2] is sock for item in self.queue):
                self.selector.unregister(sock)
                sock.close()
                del self.towards[sender]

    def quiet(self):
        return not self.queue and time.monotonic() - self.last_arrival >= 2 * self.delay

    def run(self, control):
        """Relays until the control input ends (or forever without one)."""
        pending = []   # labels of "next" commands waiting for a quiet link
        buffered = b""
        if control is not None:
            os.set_blocking(control.fileno(), False)
            self.selector.register(control, selectors.EVENT_READ, "control")
        print("ready", flush=True)
        last_sweep = time.monotonic()
        while True:
            timeout = None
            if self.queue:
                timeout = max(0.0, self.queue[0][0] - time.monotonic())
            if pending:
                wait = max(0.0, self.last_arrival + 2 * self.delay - time.monotonic())
                timeout = wait if timeout is None else min(timeout, wait)
            timeout = 1.0 if timeout is None else min(timeout, 1.0)
            for key, _ in self.selector.select(timeout):
                if key.data is None:
                    self.from_sender()
                elif key.data == "control":
                    chunk = os.read(control.fileno(), 4096)
                    if not chunk:
                        return
                    buffered += chunk
                    while b"\n" in buffered:
                        line, buffered = buffered.split(b"\n", 1)
                        words = line.decode().split(maxsplit=1)
                        if words and words[0] == "next":
                            pending.append(words[1] if len(words) > 1 else "")
                        elif words:
                            print(json.dumps({"error": f"unknown command {words[0]}"}), flush=True)
                else:
                    self.from_upstream(key.fileobj, key.data)
            self.send_due()
            while pending and self.quiet():
                report = {"up": self.up.counts(), "down": self.down.counts()}
                print(json.dumps(report), flush=True)
                self.up.reset()
                self.down.reset()
                self.reseed(pending.pop(0))
            if time.monotonic() - last_sweep > 10:
                self.close_idle()
                last_sweep = time.monotonic()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--listen", required=True, help="address[:port] to listen on (port 53)")
    parser.add_argument("--upstream", required=True, help="address[:port] of the server (port 53)")
    parser.add_argument("--delay", type=float, default=0.05, help="seconds added each way (0.05)")
    parser.add_argument("--loss", type=float, default=0.0, help="drop probability each way (0)")
    parser.add_argument("--seed", default="1", help="seed of the drop generators (1)")
    parser.add_argument("--control", action="store_true", help="take commands on standard input")
    args = parser.parse_args()
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    relay = Relay(address(args.listen, 53), address(args.upstream, 53), args.delay, args.loss,
                  args.seed)
    try:
        relay.run(sys.stdin if args.control else None)
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
