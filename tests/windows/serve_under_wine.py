#!/usr/bin/env python3
"""velmora.exe --serve under Wine, used from Linux over loopback as a browser would use it.

  serve_under_wine.py <wine-run.sh> <wine prefix> <velmora.exe>

Starts the Windows program in browser mode on a fresh data folder, reads the address it
prints, and checks from this side: the loopback server refuses a foreign Host or Origin and a
call without the run's token; a second program on the same data folder is refused; with the token a bound call answers and its event arrives on
the Server-Sent Events stream; QuitApp ends the program with exit code 0. A vault password
saved in the first run reads back in a second run on the same data folder (its key kept with
DPAPI outside the folder), and appears in the clear nowhere in the folder. Only Python's
standard library is used.
"""

import http.client
import json
import os
import queue
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import urllib.parse

START_TIMEOUT = 180  # a first start of Wine in a fresh prefix takes most of a minute


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def request(port, method, path, body=None, headers=None):
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
    conn.request(method, path, body=body, headers=headers or {})
    resp = conn.getresponse()
    data = resp.read()
    conn.close()
    return resp.status, data


def call(port, token, op, args):
    body = json.dumps({"op": op, "args": args}).encode()
    headers = {"Content-Type": "application/json", "X-Velmora-Token": token}
    return request(port, "POST", "/api/call", body, headers)


def read_events(port, token, out):
    """Puts each (event, data) of the stream into `out`; None once connected."""
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
    conn.request("GET", "/api/events", headers={"X-Velmora-Token": token})
    resp = conn.getresponse()
    if resp.status != 200:
        out.put(("status", resp.status))
        return
    name = None
    while True:
        line = resp.fp.readline()
        if not line:
            return
        line = line.decode().rstrip("\r\n")
        if line == ": connected":
            out.put(None)
        elif line.startswith("event: "):
            name = line[len("event: "):]
        elif line.startswith("data: ") and name:
            out.put((name, line[len("data: "):]))
            name = None


def start(wine_run, prefix, exe, windows_dir=None):
    """Starts browser mode (on the data folder windows_dir, or the program's own choice);
    the process, its port and its token."""
    data = ["--data-dir", windows_dir] if windows_dir else []
    proc = subprocess.Popen([wine_run, prefix, exe, "--serve", *data],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    lines = queue.Queue()
    threading.Thread(target=lambda: lines.put(proc.stdout.readline()), daemon=True).start()
    try:
        first = lines.get(timeout=START_TIMEOUT).decode().strip()
    except queue.Empty:
        proc.kill()
        fail("no address within %d s; stderr: %s" % (START_TIMEOUT, proc.stderr.read1().decode(errors="replace")))
    match = re.fullmatch(r"http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]{64})", first)
    if not match:
        proc.kill()
        fail("first line is not the address: %r" % first)
    return proc, int(match.group(1)), match.group(2)


def quit_app(proc, port, token):
    call(port, token, "QuitApp", [])
    try:
        code = proc.wait(timeout=60)
    except subprocess.TimeoutExpired:
        fail("QuitApp did not end the program")
    if code != 0:
        fail("exit code %d after QuitApp; stderr: %s" % (code, proc.stderr.read().decode(errors="replace")))


def main():
    wine_run, prefix, exe = sys.argv[1:4]
    data_dir = tempfile.mkdtemp(prefix="velmora-wine-serve-")
    # Wine shows the Linux root as drive Z:.
    windows_dir = "Z:" + data_dir.replace("/", "\\")
    proc, port, token = start(wine_run, prefix, exe, windows_dir)
    second = None
    try:
        # Outsiders: another Host (DNS rebinding), a foreign page's Origin, no token, a wrong one.
        status, _ = request(port, "GET", "/", headers={"Host": "evil.example:%d" % port})
        if status != 403:
            fail("foreign Host answered %d, not 403" % status)
        status, _ = request(port, "POST", "/api/call", b'{"op":"GetProfiles","args":[]}',
                            {"Content-Type": "application/json", "Origin": "http://evil.example"})
        if status != 403:
            fail("foreign Origin answered %d, not 403" % status)
        status, _ = request(port, "POST", "/api/call", b'{"op":"GetProfiles","args":[]}',
                            {"Content-Type": "application/json"})
        if status != 401:
            fail("call without token answered %d, not 401" % status)
        status, _ = call(port, "0" * 64, "GetProfiles", [])
        if status != 401:
            fail("call with a wrong token answered %d, not 401" % status)

        # A second program on the same data folder is refused while the first holds it.
        rival = subprocess.run([wine_run, prefix, exe, "--serve", "--data-dir", windows_dir],
                               capture_output=True, timeout=START_TIMEOUT)
        if rival.returncode != 1 or "уже открыт другой запущенной копией" not in rival.stderr.decode(errors="replace"):
            fail("a second program on the folder was not refused: code %d, stderr %r, stdout %r"
                 % (rival.returncode, rival.stderr.decode(errors="replace"), rival.stdout.decode(errors="replace")))

        events = queue.Queue()
        threading.Thread(target=read_events, args=(port, token, events), daemon=True).start()
        if events.get(timeout=30) is not None:
            fail("event stream did not connect")

        # A bound call with a Cyrillic argument, and the one event its change sends.
        status, body = call(port, token, "AddProfile", ["Проверка Wine"])
        if status != 200:
            fail("AddProfile answered %d: %s" % (status, body.decode(errors="replace")))
        new_id = json.loads(body)["result"]
        if not isinstance(new_id, int) or new_id <= 0:
            fail("AddProfile returned %r, not a new id" % new_id)
        name, data = events.get(timeout=30)
        if name != "profile:changed" or json.loads(data) != [new_id]:
            fail("expected profile:changed [%d], got %s %s" % (new_id, name, data))
        status, body = call(port, token, "GetProfiles", [])
        names = [p["name"] for p in json.loads(body)["result"]["profiles"]]
        if "Проверка Wine" not in names:
            fail("the new profile is not listed: %r" % names)

        # A vault password, then a restart on the same folder.
        password = "пароль & \"кавычки\" %PATH% ^"
        entry = {"id": 0, "profileId": 0, "resource": "банк", "login": "officer", "password": password,
                 "comment": "", "sortOrder": 0, "passwordUnreadable": False}
        status, body = call(port, token, "SaveVaultEntry", [entry])
        if status != 200:
            fail("SaveVaultEntry answered %d: %s" % (status, body.decode(errors="replace")))
        quit_app(proc, port, token)

        for root, _, files in os.walk(data_dir):
            for name in files:
                with open(os.path.join(root, name), "rb") as f:
                    if "кавычки".encode() in f.read():
                        fail("the vault password lies in the clear in " + name)

        second, port, token = start(wine_run, prefix, exe, windows_dir)
        status, body = call(port, token, "ListVault", [])
        if status != 200:
            fail("ListVault answered %d: %s" % (status, body.decode(errors="replace")))
        entries = json.loads(body)["result"]
        if [(e["password"], e["passwordUnreadable"]) for e in entries] != [(password, False)]:
            fail("after the restart the vault reads %r" % entries)
        quit_app(second, port, token)
    finally:
        for p in (proc, second):
            if p is not None and p.poll() is None:
                p.kill()
                p.wait()
        shutil.rmtree(data_dir, ignore_errors=True)
    print("ok: access checks, call, event, quit, vault password after a restart")


if __name__ == "__main__":
    main()
