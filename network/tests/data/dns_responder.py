#!/usr/bin/env python3
"""A small DNS responder for the tests: UDP on 127.0.0.1, a port the system
picks (printed on the first line of stdout), fixed answers per name."""
import socket
import struct
import sys

ADDRESSES = {"two.test": ["192.0.2.10", "192.0.2.11"]}
RCODES = {"missing.test": 3, "fail.test": 2, "refused.test": 5, "formerr.test": 1}


def read_name(data, offset):
    labels = []
    while True:
        length = data[offset]
        offset += 1
        if length == 0:
            return ".".join(labels), offset
        labels.append(data[offset:offset + length].decode("ascii", "replace"))
        offset += length


def answer(query, query_id=None):
    (qid, flags, qdcount) = struct.unpack("!HHH", query[:6])
    name, end = read_name(query, 12)
    question = query[12:end + 4]
    name = name.lower()
    rcode = RCODES.get(name, 0)
    records = [] if rcode else ADDRESSES.get(name, [])
    header = struct.pack("!HHHHHH", qid if query_id is None else query_id,
                         0x8180 | rcode, 1, len(records), 0, 0)
    body = b""
    for address in records:
        body += struct.pack("!HHHIH", 0xC00C, 1, 1, 60, 4) + socket.inet_aton(address)
    return name, header + question + body


def main():
    server = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    server.bind(("127.0.0.1", 0))
    print(server.getsockname()[1], flush=True)
    while True:
        query, peer = server.recvfrom(4096)
        try:
            name, reply = answer(query)
        except (IndexError, struct.error):
            continue
        if name == "slow.test":
            continue
        if name in ADDRESSES:
            # A reply that is not the answer to the query comes first: the
            # client must wait on for the real one.
            qid = struct.unpack("!H", query[:2])[0]
            _, wrong = answer(query, (qid + 1) & 0xFFFF)
            server.sendto(wrong.replace(socket.inet_aton("192.0.2.10"), socket.inet_aton("203.0.113.66")), peer)
        server.sendto(reply, peer)


if __name__ == "__main__":
    sys.exit(main())
