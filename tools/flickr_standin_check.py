#!/usr/bin/env python3
"""Checks the stand-in's upload endpoint: a well-formed signed form is taken, and each kind of
broken body, length, signature or token is refused. Runs on the build host; exits non-zero on a
failed check."""
import hashlib
import http.client
import json
import os
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import flickr_standin as standin  # noqa: E402

KEY, SECRET, BOUNDARY = "0123456789abcdef0123456789abcdef", "0123456789abcdef", "b-0123"


def form(fields, photo=b"\x00photo\r\n--b\r\n", sign=True, closing="\r\n--%s--" % BOUNDARY):
    fields = list(fields)
    if sign:
        base = SECRET + "".join(n + v for n, v in sorted(fields))
        fields.append(("api_sig", hashlib.md5(base.encode("utf-8")).hexdigest()))
    body = b""
    for name, value in fields:
        body += (("--%s\r\n" if not body else "\r\n--%s\r\n") % BOUNDARY).encode()
        body += ('Content-Disposition: form-data; name="%s"\r\n\r\n%s' % (name, value)).encode("utf-8")
    if photo is not None:
        body += ('\r\n--%s\r\nContent-Disposition: form-data; name="photo"; filename="p.jpg"\r\n'
                 'Content-Type: application/octet-stream\r\n\r\n' % BOUNDARY).encode()
        body += photo
    return body + closing.encode()


def post(port, body, content_type="multipart/form-data; boundary=" + BOUNDARY, length=None):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    connection.putrequest("POST", "/services/upload/")
    connection.putheader("Content-Type", content_type)
    connection.putheader("Content-Length", str(len(body) if length is None else length))
    connection.endheaders()
    connection.send(body)
    try:
        answer = connection.getresponse()
        return answer.status, answer.read().decode("utf-8", "replace")
    except http.client.RemoteDisconnected:
        return 0, "closed without an answer"
    finally:
        connection.close()


def main():
    server = standin.ThreadingHTTPServer(("127.0.0.1", 0), standin.Handler)
    server.daemon_threads = True
    server.service = standin.Service(KEY, SECRET, False)
    server.verbose = False
    threading.Thread(target=server.serve_forever, daemon=True).start()
    port = server.server_address[1]
    server.service.tokens.add("tok")
    good = [("api_key", KEY), ("auth_token", "tok"), ("title", "T\u00eftle")]

    checks = [
        ("a signed form", post(port, form(good)), 200, "<photoid>"),
        ("a final CRLF", post(port, form(good, closing="\r\n--%s--\r\n" % BOUNDARY)), 200, "<photoid>"),
        ("no closing line", post(port, form(good, closing="")), 400, "closing boundary"),
        ("no boundary", post(port, form(good), content_type="multipart/form-data"), 400, "Content-Type"),
        ("a short body", post(port, form(good), length=len(form(good)) + 5), 0, "closed"),
        ("no signature", post(port, form(good, sign=False)), 200, 'code="97"'),
        ("a changed field", post(port, form(good).replace(b"T\xc3\xaftle", b"Title!")), 200, 'code="96"'),
        ("an unknown token", post(port, form([("api_key", KEY), ("auth_token", "other")])), 200, 'code="98"'),
        ("no photo", post(port, form(good, photo=None)), 200, 'code="2"'),
    ]
    failed = 0
    for name, (status, text), want_status, want_text in checks:
        ok = status == want_status and want_text in text
        failed += 0 if ok else 1
        print("%s %s: %d %s" % ("ok  " if ok else "FAIL", name, status, text.strip()[:120].replace("\n", " ")))
    if not any("stopped after" in error for error in server.service.upload_errors):
        failed += 1
        print("FAIL the short body is not among the refusals")
    uploads = server.service.uploads
    if len(uploads) != 2 or uploads[0]["md5"] != hashlib.md5(b"\x00photo\r\n--b\r\n").hexdigest():
        failed += 1
        print("FAIL the photos kept: %s" % json.dumps(uploads)[:200])
    server.shutdown()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
