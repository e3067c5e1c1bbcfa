"""WebSocket peer for the tests (python3-websockets), on 127.0.0.1.

server [certfile keyfile]: echoes every message; "fragments" is answered by
  a message in three fragments, "big" by 17 MiB. Prints its port first.
client URL: sends a text, a binary and a three-fragment message, prints
  each echoed message as "<type> <length> <first 32 bytes>", then closes.
bigclient URL: sends 17 MiB and prints the close code it gets.
"""
import asyncio
import ssl
import sys

import websockets

BIG = 17 * 1024 * 1024


async def echo(ws, path=None):
    try:
        async for message in ws:
            if message == "fragments":
                await ws.send(["one-", "two-", "three"])
            elif message == "big":
                await ws.send(b"x" * BIG)
            else:
                await ws.send(message)
    except websockets.ConnectionClosed:
        pass


async def serve(context):
    async with websockets.serve(echo, "127.0.0.1", 0, ssl=context, max_size=None) as server:
        port = next(iter(server.sockets)).getsockname()[1]
        print(port, flush=True)
        await asyncio.Future()


def show(message):
    kind = "text" if isinstance(message, str) else "binary"
    data = message.encode() if isinstance(message, str) else message
    shown = "".join(chr(b) if 32 <= b < 127 else "." for b in data[:32])
    print(kind, len(data), shown, flush=True)


async def client(url):
    async with websockets.connect(url, max_size=None) as ws:
        await ws.send("hello")
        show(await ws.recv())
        await ws.send(bytes(range(256)))
        show(await ws.recv())
        await ws.send(["alpha-", "beta-", "gamma"])
        show(await ws.recv())


async def bigclient(url):
    async with websockets.connect(url, max_size=None) as ws:
        try:
            await ws.send(b"y" * BIG)
            await ws.recv()
        except websockets.ConnectionClosed as closed:
            print("closed", closed.rcvd.code if closed.rcvd else 0, flush=True)


mode = sys.argv[1]
if mode == "server":
    context = None
    if len(sys.argv) > 3:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[2], sys.argv[3])
    asyncio.run(serve(context))
elif mode == "client":
    asyncio.run(client(sys.argv[2]))
else:
    asyncio.run(bigclient(sys.argv[2]))
