"""WebSocket peer that ends every connection in one way, on 127.0.0.1.

ws_close_peer.py MODE prints its port, then answers each connection's opening
handshake and at once ends the connection:
  normal  close frame 1000, waits for the client's close frame, closes TCP;
  late    close frame 1000, closes TCP 0.3 s after it, whatever the client does;
  reset   resets the TCP connection without a close frame;
  linger  close frame 1000, then keeps the connection open until the client
          drops it.
Raw sockets, so that the order of close frame, FIN and reset is exact.
"""
import base64
import hashlib
import socket
import struct
import sys
import threading
import time

GUID = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11"
BOUND = 30.0


def handshake(conn):
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = conn.recv(4096)
        if not chunk:
            return False
        data += chunk
    key = ""
    for line in data.decode("latin-1").split("\r\n"):
        name, _, value = line.partition(":")
        if name.strip().lower() == "sec-websocket-key":
            key = value.strip()
    accept = base64.b64encode(hashlib.sha1((key + GUID).encode()).digest()).decode()
    conn.sendall(("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
                  "Connection: Upgrade\r\nSec-WebSocket-Accept: %s\r\n\r\n" % accept).encode())
    return True


def close_frame():
    payload = struct.pack("!H", 1000) + b"bye"
    return bytes([0x88, len(payload)]) + payload


def wait_for_close_frame(conn, deadline):
    """Reads the client's frames until its close frame, its EOF or the deadline."""
    data = b""
    while time.monotonic() < deadline:
        while len(data) >= 2:
            opcode = data[0] & 0x0F
            length = data[1] & 0x7F
            at = 2
            if length == 126:
                if len(data) < 4:
                    break
                length = struct.unpack("!H", data[2:4])[0]
                at = 4
            elif length == 127:
                if len(data) < 10:
                    break
                length = struct.unpack("!Q", data[2:10])[0]
                at = 10
            if data[1] & 0x80:
                at += 4
            if len(data) < at + length:
                break
            if opcode == 8:
                return
            data = data[at + length:]
        conn.settimeout(max(0.01, deadline - time.monotonic()))
        try:
            chunk = conn.recv(4096)
        except (socket.timeout, OSError):
            return
        if not chunk:
            return
        data += chunk


def wait_for_eof(conn, deadline):
    while time.monotonic() < deadline:
        conn.settimeout(max(0.01, deadline - time.monotonic()))
        try:
            if not conn.recv(4096):
                return
        except socket.timeout:
            continue
        except OSError:
            return


def serve(conn, mode):
    try:
        conn.settimeout(BOUND)
        if not handshake(conn):
            return
        if mode == "reset":
            conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            return
        sent = time.monotonic()
        conn.sendall(close_frame())
        if mode == "normal":
            wait_for_close_frame(conn, sent + BOUND)
        elif mode == "late":
            wait_for_close_frame(conn, sent + 0.3)
            time.sleep(max(0.0, sent + 0.3 - time.monotonic()))
        else:
            wait_for_eof(conn, sent + BOUND)
    except OSError:
        pass
    finally:
        conn.close()


def main():
    mode = sys.argv[1]
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(64)
    print(listener.getsockname()[1], flush=True)
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=serve, args=(conn, mode), daemon=True).start()


main()
