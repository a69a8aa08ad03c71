#!/usr/bin/env python3
"""A user-space TCP relay that makes a slow link in front of a stream server.

Each connection to LISTEN is joined to a connection of its own to UPSTREAM.
Every byte goes on DELAY seconds after it came, in each direction, so that a
round trip through the relay costs twice DELAY. The connection itself costs
a round trip too: the relay takes the connect at once, but reads nothing of
it for twice DELAY, so that the first bytes reach UPSTREAM where they would
behind a real handshake. Ends of stream cross the same way.

    tcp_relay.py --listen 127.80.1.1:853 --upstream 127.80.0.1:853 --delay 0.05

It prints "ready" once it listens, and on standard input takes "count",
answering with the connections accepted since the last "count", one a line,
and exits at its end. Python 3 standard library only.
"""

import argparse
import asyncio
import sys


def endpoint(text):
    host, _, port = text.rpartition(":")
    return host.strip("[]"), int(port)


class Relay:
    def __init__(self, upstream, delay):
        self.upstream = upstream
        self.delay = delay
        self.connections = 0

    async def pump(self, reader, writer, first=None):
        """Copies reader to writer, each piece DELAY after it was read."""
        loop = asyncio.get_running_loop()
        queue = asyncio.Queue()

        async def read():
            if first is not None:
                await queue.put((loop.time(), first))
            while True:
                data = await reader.read(65536)
                await queue.put((loop.time(), data))
                if not data:
                    return

        async def write():
            while True:
                at, data = await queue.get()
                await asyncio.sleep(max(0.0, at + self.delay - loop.time()))
                if not data:
                    if writer.can_write_eof():
                        writer.write_eof()
                    return
                writer.write(data)
                await writer.drain()

        try:
            await asyncio.gather(read(), write())
        except (ConnectionError, OSError):
            writer.close()

    async def serve(self, reader, writer):
        self.connections += 1
        # The handshake's round trip, before any of the client's bytes go.
        await asyncio.sleep(2 * self.delay)
        try:
            up_reader, up_writer = await asyncio.open_connection(*self.upstream)
        except OSError:
            writer.close()
            return
        await asyncio.gather(self.pump(reader, up_writer), self.pump(up_reader, writer))
        writer.close()
        up_writer.close()


async def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--listen", required=True)
    parser.add_argument("--upstream", required=True)
    parser.add_argument("--delay", type=float, required=True)
    args = parser.parse_args()
    relay = Relay(endpoint(args.upstream), args.delay)
    host, port = endpoint(args.listen)
    server = await asyncio.start_server(relay.serve, host, port)
    print("ready", flush=True)
    loop = asyncio.get_running_loop()
    while True:
        line = await loop.run_in_executor(None, sys.stdin.readline)
        if not line:
            break
        if line.strip() == "count":
            print(relay.connections, flush=True)
            relay.connections = 0
    server.close()


asyncio.run(main())
