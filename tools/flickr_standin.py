#!/usr/bin/env python3
"""Local stand-in for the Flickr photo service, for tests and the sample host.

Speaks the REST calls the plug-in uses (flickr.auth.getFrob, flickr.auth.getToken,
flickr.auth.checkToken), the web authorisation page and the multipart upload endpoint, and checks
the API key and the request signature (api_sig = MD5 of the shared secret followed by the sorted
parameters, names and values). Listens on 127.0.0.1 only, on a free port that it reports.

Tests steer it through /control/... (see ControlHandler) and read the log of every request it saw,
headers included, from /control/log.

Endpoints for transfer tests: /redirect?to=URL&code=302 (a redirect to URL), /loop (a redirect to
itself, as an absolute URL), /chain?n=K (K redirects in a row, then an "ok" answer) and
/static?body=TEXT&type=TYPE (TEXT answered with that content type).
"""

import argparse
import hashlib
import json
import os
import re
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

ERRORS = {
    96: "Invalid signature",
    97: "Missing signature",
    98: "Invalid auth token",
    100: "Invalid API Key",
    108: "Invalid frob",
    112: "Method not found",
    5: "Filetype was not recognised",
    2: "No photo specified",
}


def sign(secret, params):
    base = secret + "".join(name + value for name, value in sorted(params.items()))
    return hashlib.md5(base.encode("utf-8")).hexdigest()


def xml_escape(text):
    return (text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
            .replace('"', "&quot;"))


def rsp_ok(inner, stat="ok"):
    return '<?xml version="1.0" encoding="utf-8" ?>\n<rsp stat="%s">\n%s\n</rsp>\n' % (stat, inner)


def rsp_fail(code):
    return ('<?xml version="1.0" encoding="utf-8" ?>\n<rsp stat="fail">\n'
            '\t<err code="%d" msg="%s" />\n</rsp>\n' % (code, xml_escape(ERRORS.get(code, "Error"))))


class Service:
    """The service's state: frobs, tokens, uploads, faults to inject and the request log."""

    def __init__(self, api_key, secret, auto_authorize):
        self.lock = threading.Lock()
        self.api_key = api_key
        self.secret = secret
        self.auto_authorize = auto_authorize
        self.auto_authorize_at_start = auto_authorize
        self.counter = 0
        self.frobs = {}        # frob -> "new" | "authorised" | "used"
        self.tokens = set()
        self.uploads = []
        self.upload_errors = []  # why an upload body was refused
        self.photos = {}       # photo id -> the bytes received
        self.log = []
        self.faults = []       # list of dicts: path prefix, action, remaining count, ...
        self.ok_status = "ok"  # the status word of good answers
        self.token_length = 0  # 0: tokens as "token-<n>"; else padded to this many characters
        self.token_prefix = "token-"
        self.whole_bodies = False  # wait for an upload's announced length as real services do

    def next_id(self, prefix):
        with self.lock:
            self.counter += 1
            return "%s%08d" % (prefix, self.counter)

    def new_token(self):
        token = self.next_id(self.token_prefix)
        if self.token_length > len(token):
            token += "-" + "t" * (self.token_length - len(token) - 1)
        with self.lock:
            self.tokens.add(token)
        return token

    def ok(self, inner):
        return rsp_ok(inner, self.ok_status)

    def check_signed(self, params):
        """Returns None when the key and signature are good, else the error code."""
        if params.get("api_key") != self.api_key:
            return 100
        sig = params.get("api_sig")
        if not sig:
            return 97
        signed = {k: v for k, v in params.items() if k != "api_sig"}
        if sig != sign(self.secret, signed):
            return 96
        return None

    def rest(self, params):
        error = self.check_signed(params)
        if error:
            return rsp_fail(error)
        method = params.get("method", "")
        if method == "flickr.auth.getFrob":
            frob = self.next_id("frob-")
            with self.lock:
                self.frobs[frob] = "authorised" if self.auto_authorize else "new"
            return self.ok("<frob>%s</frob>" % frob)
        if method == "flickr.auth.getToken":
            frob = params.get("frob", "")
            with self.lock:
                state = self.frobs.get(frob)
                if state is None or state == "used":
                    return rsp_fail(108)
                self.frobs[frob] = "used"   # every frob is usable once
                if state != "authorised":
                    return rsp_fail(108)
            return self.ok(self.auth_block(self.new_token()))
        if method == "flickr.auth.checkToken":
            token = params.get("auth_token", "")
            with self.lock:
                known = token in self.tokens
            if not known:
                return rsp_fail(98)
            return self.ok(self.auth_block(token))
        return rsp_fail(112)

    @staticmethod
    def auth_block(token):
        return ('\t<auth>\n\t\t<token>%s</token>\n\t\t<perms>write</perms>\n'
                '\t\t<user nsid="12345678@N00" username="standin" fullname="Stand In" />\n'
                '\t</auth>' % xml_escape(token))

    def authorise(self, params):
        error = self.check_signed(params)
        if error:
            return 403, "<html><body>Refused: %s</body></html>" % ERRORS[error]
        frob = params.get("frob", "")
        with self.lock:
            if self.frobs.get(frob) != "new":
                return 403, "<html><body>Refused: %s</body></html>" % ERRORS[108]
            self.frobs[frob] = "authorised"
        return 200, ("<html><head><title>Authorised</title></head><body>"
                     "<p>You have authorised the application.</p></body></html>")

    def upload(self, parts):
        """A parsed upload form: every field but the photo is signed; the token must be valid."""
        fields = {name: content.decode("utf-8") for _, name, filename, content in parts
                  if filename is None}
        photos = [(filename, content) for _, name, filename, content in parts
                  if filename is not None and name == "photo"]
        error = self.check_signed(fields)
        if error:
            return rsp_fail(error)
        with self.lock:
            known = fields.get("auth_token") in self.tokens
        if not known:
            return rsp_fail(98)
        if len(photos) != 1:
            return rsp_fail(2)
        filename, content = photos[0]
        photo_id = self.next_id("")
        with self.lock:
            self.photos[photo_id] = content
            self.uploads.append({
                "photoid": photo_id, "fields": fields, "filename": filename,
                "size": len(content), "md5": hashlib.md5(content).hexdigest(),
                "order": [name for _, name, _, _ in parts],
                "parts": [{"name": name, "filename": fname, "headers": headers}
                          for headers, name, fname, _ in parts]})
        return self.ok("<photoid>%s</photoid>" % photo_id)

    def take_fault(self, path, query=""):
        with self.lock:
            for fault in self.faults:
                if (path.startswith(fault["path"]) and fault.get("query", "") in query
                        and fault["count"] != 0):
                    if fault["count"] > 0:
                        fault["count"] -= 1
                    return dict(fault)
        return None


class MultipartError(Exception):
    """The body does not follow the multipart framing byte for byte."""


DISPOSITION = re.compile(r'^form-data; name="([^"]*)"(?:; filename="([^"]*)")?$')


def boundary_of(content_type):
    match = re.match(r'^multipart/form-data; boundary=([^;\s]+)$', content_type or "")
    if not match:
        raise MultipartError("Content-Type is not 'multipart/form-data; boundary=...': %r" % content_type)
    return match.group(1).encode("latin-1")


def parse_part(raw):
    """One part: its header lines, name, file name (None for a plain field) and content."""
    end = raw.find(b"\r\n\r\n")
    if end < 0:
        raise MultipartError("a part without the blank line after its headers")
    lines = raw[:end].decode("utf-8").split("\r\n")
    headers = []
    for line in lines:
        name, colon, value = line.partition(": ")
        if not colon:
            raise MultipartError("a malformed header line in a part: %r" % line)
        headers.append((name, value))
    disposition = [value for name, value in headers if name == "Content-Disposition"]
    if len(disposition) != 1:
        raise MultipartError("a part needs one Content-Disposition line: %r" % lines)
    match = DISPOSITION.match(disposition[0])
    if not match:
        raise MultipartError("a malformed Content-Disposition: %r" % disposition[0])
    return headers, match.group(1), match.group(2), raw[end + 4:]


def parse_multipart(content_type, body):
    """Strict multipart/form-data: the body is '--B CRLF part (CRLF --B CRLF part)* CRLF --B--',
    with nothing after the closing line but an optional CRLF. Returns the parts in order."""
    boundary = boundary_of(content_type)
    opening = b"--" + boundary + b"\r\n"
    separator = b"\r\n--" + boundary + b"\r\n"
    closing = b"\r\n--" + boundary + b"--"
    if not body.startswith(opening):
        raise MultipartError("the body does not start with '--' and the boundary")
    if body.endswith(closing):
        inner = body[len(opening):-len(closing)]
    elif body.endswith(closing + b"\r\n"):
        inner = body[len(opening):-len(closing) - 2]
    else:
        raise MultipartError("the body does not end with the closing boundary line")
    if closing in inner:
        raise MultipartError("data after the closing boundary line")
    return [parse_part(raw) for raw in inner.split(separator)]


def log_as_text(entry):
    """One request as lines: 'GET /path?query', then one indented line per header, in order."""
    lines = ["%s %s%s" % (entry["method"], entry["path"], "?" + entry["query"] if entry["query"] else "")]
    lines += ["  %s: %s" % (name, value) for name, value in entry["headers"]]
    return "\n".join(lines) + "\n"


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "StandIn/1.0"

    def log_message(self, fmt, *args):
        if self.server.verbose:
            sys.stderr.write("standin: " + (fmt % args) + "\n")

    # -- plumbing ---------------------------------------------------------------------------
    def read_body(self):
        length = int(self.headers.get("Content-Length") or 0)
        if length <= 0:
            return b""
        if not self.path.startswith("/services/upload"):
            return self.rfile.read(length)
        # A client that stops sending in the middle of an upload (an aborted transfer) closes
        # the connection or, at worst, keeps it for its next request: the end of the connection
        # or a pause ends the body, and the connection. Real services wait far longer.
        self.connection.settimeout(30.0 if self.server.service.whole_bodies else 0.3)
        body = b""
        try:
            while len(body) < length:
                chunk = self.rfile.read1(length - len(body))
                if not chunk:
                    self.close_connection = True
                    break
                body += chunk
        except OSError:
            self.close_connection = True
        finally:
            self.connection.settimeout(None)
        return body

    def send(self, status, body, content_type="text/xml; charset=utf-8", headers=()):
        data = body.encode("utf-8") if isinstance(body, str) else body
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(data)

    def absolute(self, path):
        return "http://%s%s" % (self.headers.get("Host") or "127.0.0.1", path)

    def record(self, body):
        parsed = urllib.parse.urlsplit(self.path)
        entry = {
            "time": time.time(),
            "method": self.command,
            "path": parsed.path,
            "query": parsed.query,
            "params": dict(urllib.parse.parse_qsl(parsed.query, keep_blank_values=True)),
            "headers": [[k, v] for k, v in self.headers.items()],
            "body_size": len(body),
        }
        with self.server.service.lock:
            self.server.service.log.append(entry)
        return entry

    # -- dispatch ---------------------------------------------------------------------------
    def do_GET(self):
        self.dispatch()

    def do_POST(self):
        self.dispatch()

    def do_PUT(self):
        self.dispatch()

    def do_HEAD(self):
        self.dispatch()

    def dispatch(self):
        parsed = urllib.parse.urlsplit(self.path)
        if parsed.path.startswith("/control/"):
            return self.control(parsed)
        body = self.read_body()
        entry = self.record(body)
        if self.apply_fault(parsed.path, parsed.query):
            return
        params = dict(entry["params"])
        service = self.server.service
        if parsed.path.startswith("/services/rest"):
            if self.command == "POST" and body:
                params.update(urllib.parse.parse_qsl(body.decode("utf-8", "replace"),
                                                     keep_blank_values=True))
            return self.send(200, service.rest(params))
        if parsed.path.startswith("/services/auth"):
            status, page = service.authorise(params)
            return self.send(status, page, "text/html; charset=utf-8")
        if parsed.path.startswith("/services/upload"):
            return self.receive_upload(body)
        if parsed.path.startswith("/redirect"):
            target = params.get("to", "/")
            code = int(params.get("code", "302"))
            return self.send(code, "", "text/plain", [("Location", target)])
        if parsed.path.startswith("/loop"):
            return self.send(302, "", "text/plain", [("Location", self.absolute(self.path))])
        if parsed.path.startswith("/chain"):
            left = int(params.get("n", "0"))
            if left > 0:
                return self.send(302, "", "text/plain",
                                 [("Location", self.absolute("/chain?n=%d" % (left - 1)))])
            return self.send(200, rsp_ok("<chain>end</chain>"))
        if parsed.path.startswith("/static"):
            return self.send(200, params.get("body", ""), params.get("type", "text/xml"))
        return self.send(404, "<html><body>Not found</body></html>", "text/html")

    def receive_upload(self, body):
        service = self.server.service
        if self.close_connection:
            with service.lock:
                service.upload_errors.append("the body stopped after %d bytes" % len(body))
            return
        try:
            if self.command != "POST":
                raise MultipartError("the upload is not a POST but a %s" % self.command)
            announced = self.headers.get("Content-Length")
            if announced is None or int(announced) != len(body):
                raise MultipartError("Content-Length %s, but %d bytes came" % (announced, len(body)))
            parts = parse_multipart(self.headers.get("Content-Type", ""), body)
        except (MultipartError, ValueError, UnicodeDecodeError) as error:
            with service.lock:
                service.upload_errors.append(str(error))
            return self.send(400, "Bad upload: %s\n" % error, "text/plain; charset=utf-8")
        return self.send(200, service.upload(parts))

    def apply_fault(self, path, query):
        """Injected faults: refuse (close at once), drop (close after the request), delay, fail,
        or answer with a canned body."""
        fault = self.server.service.take_fault(path, query)
        if not fault:
            return False
        action = fault["action"]
        if fault.get("delay_ms"):
            time.sleep(fault["delay_ms"] / 1000.0)
        if action == "delay":
            return False
        if action in ("drop", "refuse"):
            self.close_connection = True
            try:
                self.connection.shutdown(2)
            except OSError:
                pass
            return True
        if action == "fail":
            self.send(fault.get("status", 500), fault.get("body", "<html><body>Server error</body></html>"),
                      fault.get("type", "text/html"))
            return True
        if action == "answer":
            headers = [tuple(h) for h in fault.get("headers", [])]
            self.send(fault.get("status", 200), fault.get("body", ""),
                      fault.get("type", "text/xml"), headers)
            return True
        return False

    # -- control ----------------------------------------------------------------------------
    def control(self, parsed):
        """/control/log            the request log as JSON (GET), emptied with ?clear=1
           /control/reset          forget log, faults, frobs, tokens and uploads; ids start
                                   again, settings as at the start
           /control/token?add=T    make T a valid token
           /control/revoke?token=T T is no longer valid (as when the user withdraws the permission)
           /control/config?ok_status=OK&token_length=600&token_prefix=P&whole_bodies=1
                                   the status word of good answers; the length and the prefix of
                                   new tokens;
                                   an upload's body read to its announced length, however long
                                   the client pauses
           /control/authorize?frob=F  authorise F as the user would on the web page
           /control/auto?on=1      authorise every new frob at once
           /control/fault          POST a JSON fault: {"path": "/services/rest", "action":
                                   "refuse|drop|delay|fail|answer", "count": 1, "delay_ms": 0,
                                   "query": "text the query must contain",
                                   "status": 500, "body": "...", "type": "...", "headers": []}
           /control/uploads        the uploads received, as JSON: fields, part order and headers,
                                   file name, size and MD5 of the photo
           /control/photo?id=N     the bytes of photo N as received
           /control/upload_errors  why upload bodies were refused, as JSON
           /control/frobs          the frobs and their states, as JSON
           /control/quit           stop the service"""
        service = self.server.service
        params = dict(urllib.parse.parse_qsl(parsed.query, keep_blank_values=True))
        body = self.read_body()
        name = parsed.path[len("/control/"):]
        with service.lock:
            if name == "log":
                if params.get("format") == "text":
                    data = "".join(log_as_text(entry) for entry in service.log)
                else:
                    data = json.dumps(service.log)
                if params.get("clear") == "1":
                    service.log = []
            elif name == "reset":
                service.log, service.faults, service.uploads = [], [], []
                service.upload_errors, service.photos = [], {}
                service.frobs, service.tokens = {}, set()
                service.ok_status, service.token_length = "ok", 0
                service.token_prefix = "token-"
                service.whole_bodies = False
                service.counter = 0
                service.auto_authorize = service.auto_authorize_at_start
                data = "{}"
            elif name == "token":
                service.tokens.add(params.get("add", ""))
                data = "{}"
            elif name == "revoke":
                service.tokens.discard(params.get("token", ""))
                data = "{}"
            elif name == "config":
                service.ok_status = params.get("ok_status", service.ok_status)
                service.token_length = int(params.get("token_length", service.token_length))
                service.token_prefix = params.get("token_prefix", service.token_prefix)
                service.whole_bodies = params.get("whole_bodies", "1" if service.whole_bodies else "0") == "1"
                data = "{}"
            elif name == "authorize":
                frob = params.get("frob", "")
                if service.frobs.get(frob) == "new":
                    service.frobs[frob] = "authorised"
                data = json.dumps({"state": service.frobs.get(frob)})
            elif name == "auto":
                service.auto_authorize = params.get("on", "1") == "1"
                data = "{}"
            elif name == "fault":
                fault = json.loads(body.decode("utf-8") or "{}")
                fault.setdefault("path", "/")
                fault.setdefault("count", 1)
                fault.setdefault("action", "fail")
                service.faults.append(fault)
                data = "{}"
            elif name == "uploads":
                data = json.dumps(service.uploads)
            elif name == "upload_errors":
                data = json.dumps(service.upload_errors)
            elif name == "photo":
                photo = service.photos.get(params.get("id", ""))
                if photo is None:
                    return self.send(404, "{}", "application/json")
                return self.send(200, photo, "application/octet-stream")
            elif name == "frobs":
                data = json.dumps(service.frobs)
            elif name == "quit":
                data = "{}"
                threading.Thread(target=self.server.shutdown, daemon=True).start()
            else:
                return self.send(404, "{}", "application/json")
        self.send(200, data, "application/json")


def report(base, photo_path):
    """Prints what a running stand-in received: the requests in order, then each upload."""
    import urllib.request

    def get(path):
        with urllib.request.urlopen(base + path, timeout=10) as answer:
            return answer.read()

    print("requests:")
    for entry in json.loads(get("/control/log")):
        method = entry["params"].get("method", "")
        size = " (%d bytes)" % entry["body_size"] if entry["body_size"] else ""
        print("  %s %s %s%s" % (entry["method"], entry["path"], method, size))
    sent = open(photo_path, "rb").read() if photo_path else None
    uploads = json.loads(get("/control/uploads"))
    print("uploads: %d" % len(uploads))
    for upload in uploads:
        received = get("/control/photo?id=" + upload["photoid"])
        same = "" if sent is None else ", the bytes sent: %s" % ("yes" if received == sent else "NO")
        print("  photo id %s: file %s, %d bytes%s" % (upload["photoid"], upload["filename"],
                                                     upload["size"], same))
        print("    parts in order: %s" % " ".join(upload["order"]))
        for name in ("is_public", "title", "description", "tags"):
            if name in upload["fields"]:
                print("    %-11s: %r" % (name, upload["fields"][name]))
    errors = json.loads(get("/control/upload_errors"))
    for error in errors:
        print("  refused upload: %s" % error)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=0, help="0 picks a free port")
    parser.add_argument("--port-file", help="write the port number here once listening")
    parser.add_argument("--api-key", default="0123456789abcdef0123456789abcdef")
    parser.add_argument("--secret", default="0123456789abcdef")
    parser.add_argument("--auto-authorize", action="store_true",
                        help="authorise every frob at once (no web page visit needed)")
    parser.add_argument("--lifetime", type=float, default=600.0,
                        help="stop by itself after this many seconds")
    parser.add_argument("--verbose", action="store_true")
    parser.add_argument("--report", metavar="URL",
                        help="print what the stand-in at URL received, then exit")
    parser.add_argument("--photo", help="with --report: the photo file that was sent")
    args = parser.parse_args()
    if args.report:
        return report(args.report, args.photo)

    server = ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    server.daemon_threads = True
    server.service = Service(args.api_key, args.secret, args.auto_authorize)
    server.verbose = args.verbose
    port = server.server_address[1]
    if args.port_file:
        with open(args.port_file + ".tmp", "w") as f:
            f.write(str(port))
        os.replace(args.port_file + ".tmp", args.port_file)
    print("PORT %d" % port, flush=True)
    timer = threading.Timer(args.lifetime, server.shutdown)
    timer.daemon = True
    timer.start()
    try:
        server.serve_forever(poll_interval=0.2)
    finally:
        server.server_close()


if __name__ == "__main__":
    main()
