#!/usr/bin/env python3
"""Holds connections open against a server on 127.0.0.1 for the ranking service's benchmark:
IDLE kept-alive connections (each after one answered request) and SLOW ones that send a header
line a second and never finish (opened again whenever the server cuts one off). Prints "held"
once all are open, then keeps them until killed.

    bench/server/hold.py PORT IDLE SLOW
"""
import resource
import selectors
import socket
import sys
import time

port, idle_n, slow_n = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
_, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
REQUEST = b"GET /v1/health HTTP/1.1\r\nHost: bench\r\n\r\n"


def connect():
    s = socket.create_connection(("127.0.0.1", port))
    s.setblocking(False)
    return s


idle = []
for _ in range(idle_n):
    s = socket.create_connection(("127.0.0.1", port))
    s.sendall(REQUEST)
    s.recv(65536)  # one answer, then idle
    idle.append(s)

sel = selectors.DefaultSelector()


def open_slow():
    s = connect()
    s.send(b"GET /v1/health HTTP/1.1\r\nHost: bench\r\n")
    sel.register(s, selectors.EVENT_READ)
    return s


slow = {open_slow() for _ in range(slow_n)}
print("held", flush=True)
last = time.monotonic()
while True:
    for key, _ in sel.select(timeout=0.2):
        s = key.fileobj
        try:
            gone = not s.recv(4096)
        except OSError:
            gone = True
        if gone:
            sel.unregister(s)
            s.close()
            slow.discard(s)
            slow.add(open_slow())
    if time.monotonic() - last >= 1:
        last = time.monotonic()
        for s in list(slow):
            try:
                s.send(b"X-Slow: 1\r\n")
            except OSError:
                pass
