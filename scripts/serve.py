#!/usr/bin/env python3
"""Serves a built site folder on 127.0.0.1 with the precompressed copies the build wrote
beside each file (name.br, name.gz), chosen by the browser's Accept-Encoding.

    scripts/serve.py SITE_DIR [PORT]
"""
import http.server
import os
import posixpath
import re
import sys
import urllib.parse

TYPES = {
    ".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8",
    ".css": "text/css; charset=utf-8", ".wasm": "application/wasm", ".ogg": "audio/ogg",
    ".png": "image/png", ".json": "application/json", ".webmanifest": "application/manifest+json",
    ".ttf": "font/ttf", ".woff2": "font/woff2", ".txt": "text/plain; charset=utf-8",
    ".ico": "image/x-icon",
}
# Names with a content hash never change: the browser may keep them for ever.
HASHED = re.compile(r"-[0-9a-f]{10}\.")


class Handler(http.server.BaseHTTPRequestHandler):
    root = "."

    def log_message(self, fmt, *args):
        pass

    def resolve(self):
        path = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
        parts = [p for p in posixpath.normpath(path).split("/") if p not in ("", ".", "..")]
        full = os.path.join(self.root, *parts)
        if os.path.isdir(full):
            full = os.path.join(full, "index.html")
        real = os.path.realpath(full)
        if not real.startswith(os.path.realpath(self.root) + os.sep) or not os.path.isfile(real):
            return None
        return real

    def send(self, head_only):
        target = self.resolve()
        if target is None or target.endswith((".br", ".gz")):
            self.send_error(404)
            return
        accept = self.headers.get("Accept-Encoding", "")
        encodings = {e.split(";")[0].strip() for e in accept.split(",")}
        body_path, encoding = target, None
        for enc, ext in (("br", ".br"), ("gzip", ".gz")):
            if enc in encodings and os.path.isfile(target + ext):
                body_path, encoding = target + ext, enc
                break
        size = os.path.getsize(body_path)
        self.send_response(200)
        ext = os.path.splitext(target)[1]
        self.send_header("Content-Type", TYPES.get(ext, "application/octet-stream"))
        self.send_header("Content-Length", str(size))
        self.send_header("Vary", "Accept-Encoding")
        if encoding:
            self.send_header("Content-Encoding", encoding)
        name = os.path.basename(target)
        if HASHED.search(name):
            self.send_header("Cache-Control", "public, max-age=31536000, immutable")
        else:
            self.send_header("Cache-Control", "no-cache")
        self.end_headers()
        if head_only:
            return
        with open(body_path, "rb") as f:
            while True:
                chunk = f.read(1 << 16)
                if not chunk:
                    break
                self.wfile.write(chunk)

    def do_GET(self):
        self.send(False)

    def do_HEAD(self):
        self.send(True)


def main():
    if len(sys.argv) < 2:
        sys.exit("usage: serve.py SITE_DIR [PORT]")
    Handler.root = os.path.abspath(sys.argv[1])
    port = int(sys.argv[2]) if len(sys.argv) > 2 else 8080
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
    print(f"Serving http://127.0.0.1:{port}/ (Ctrl+C stops)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
