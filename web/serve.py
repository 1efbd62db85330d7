#!/usr/bin/env python3
"""Serves a web build's site folder on 127.0.0.1 and takes the pages' run reports.

  serve.py SITE_DIR [--port N] [--reports DIR]

GET serves files from SITE_DIR (WebAssembly with its own type, nothing cached). A page opened
with report=1 POSTs its run report (JSON) to /report when its program ends; each report is
written to DIR/<program>-<n>.json, so a test can wait for it.
"""
import argparse
import functools
import http.server
import itertools
import json
import os
import sys

MAX_REPORT_BYTES = 64 << 20


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                          **{'.wasm': 'application/wasm', '.js': 'text/javascript',
                             '.data': 'application/octet-stream'})
    reports_dir = None
    counter = itertools.count(1)

    def end_headers(self):
        self.send_header('Cache-Control', 'no-store')
        super().end_headers()

    def do_POST(self):
        if self.path != '/report' or not self.reports_dir:
            self.send_error(404)
            return
        length = int(self.headers.get('Content-Length', '0'))
        if length <= 0 or length > MAX_REPORT_BYTES:
            self.send_error(413)
            return
        body = self.rfile.read(length)
        try:
            report = json.loads(body)
            program = ''.join(c for c in str(report.get('program', 'run')) if c.isalnum() or c == '_')
        except (ValueError, AttributeError):
            self.send_error(400)
            return
        name = '%s-%d.json' % (program or 'run', next(self.counter))
        tmp = os.path.join(self.reports_dir, name + '.part')
        with open(tmp, 'wb') as out:
            out.write(body)
        os.replace(tmp, os.path.join(self.reports_dir, name))
        self.send_response(204)
        self.end_headers()

    def log_message(self, fmt, *args):
        pass  # quiet: the test prints what matters


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('site')
    parser.add_argument('--port', type=int, default=8080)
    parser.add_argument('--reports', default=None)
    args = parser.parse_args()
    if args.reports:
        os.makedirs(args.reports, exist_ok=True)
        Handler.reports_dir = args.reports
    handler = functools.partial(Handler, directory=args.site)
    server = http.server.ThreadingHTTPServer(('127.0.0.1', args.port), handler)
    print('serving %s on http://127.0.0.1:%d/' % (args.site, server.server_address[1]), flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == '__main__':
    sys.exit(main())
