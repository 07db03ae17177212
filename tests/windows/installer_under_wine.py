#!/usr/bin/env python3
"""The Windows installer under Wine, in a Wine prefix of the test's own.

  installer_under_wine.py <wine-run.sh> <wine prefix> <velmora-setup.exe> <version>

Installs silently (/S) and checks what a user would find: the program, its WebView2 loader
and uninstaller in %LOCALAPPDATA%\\Programs\\Velmora, the Start-menu shortcut, the entry in
"Apps & features" (version, publisher, uninstaller) and the autostart value. The installed
program answers --version and, run in browser mode, keeps its data in %APPDATA%\\Velmora,
not beside itself. A silent uninstall removes the files, the shortcut and the registry
entries, and keeps the data folder. Only Python's standard library is used.
"""

import os
import shutil
import subprocess
import sys
import time

# Browser mode's start and quit, as its own test drives them (the script beside this one).
from serve_under_wine import START_TIMEOUT, fail, quit_app, start

UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Velmora"
RUN_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Run"


def wine(wine_run, prefix, *args, timeout=START_TIMEOUT, check=False):
    done = subprocess.run([wine_run, prefix, *args], capture_output=True, timeout=timeout)
    if check and done.returncode != 0:
        fail("%s ended with %d: %s" % (" ".join(args), done.returncode, done.stderr.decode(errors="replace")))
    return done


def windows_variable(wine_run, prefix, name):
    out = wine(wine_run, prefix, "cmd", "/c", "echo %" + name + "%", check=True).stdout
    return out.decode(errors="replace").strip()


def unix_path(wine_run, prefix, path):
    out = wine(wine_run, prefix, "winepath", "-u", path, check=True).stdout
    return out.decode(errors="replace").strip()


def reg_query(wine_run, prefix, key, value=None):
    args = ["reg", "query", key] + (["/v", value] if value else [])
    done = wine(wine_run, prefix, *args)
    return done.returncode, done.stdout.decode(errors="replace")


def wait_for(predicate, limit):
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        if predicate():
            return True
        time.sleep(0.5)
    return predicate()


def serve_once(wine_run, prefix, exe):
    """Starts the installed program in browser mode and ends it with QuitApp."""
    proc, port, token = start(wine_run, prefix, exe)
    quit_app(proc, port, token)


def main():
    wine_run, prefix, setup, version = sys.argv[1:5]
    local = windows_variable(wine_run, prefix, "LOCALAPPDATA")
    appdata = windows_variable(wine_run, prefix, "APPDATA")
    install = unix_path(wine_run, prefix, local + r"\Programs\Velmora")
    data = unix_path(wine_run, prefix, appdata + r"\Velmora")
    shortcut = unix_path(wine_run, prefix, appdata + r"\Microsoft\Windows\Start Menu\Programs\Velmora.lnk")
    # What an earlier run left behind.
    shutil.rmtree(install, ignore_errors=True)
    shutil.rmtree(data, ignore_errors=True)
    wine(wine_run, prefix, "reg", "delete", UNINSTALL_KEY, "/f")
    wine(wine_run, prefix, "reg", "delete", RUN_KEY, "/v", "Velmora", "/f")

    wine(wine_run, prefix, setup, "/S", check=True)
    for name in ("velmora.exe", "WebView2Loader.dll", "WebView2-LICENSE.txt", "uninstall.exe",
                 "velmora-installed.txt"):
        if not os.path.isfile(os.path.join(install, name)):
            fail("not installed: " + name)
    if not os.path.isfile(shortcut):
        fail("no Start-menu shortcut at " + shortcut)
    code, entry = reg_query(wine_run, prefix, UNINSTALL_KEY)
    if code != 0:
        fail("no entry in Apps & features")
    for expected in ("DisplayName", "Velmora", "DisplayVersion", version, "Publisher", "UninstallString",
                     "uninstall.exe", "QuietUninstallString", "/S"):
        if expected not in entry:
            fail("the Apps & features entry lacks %r:\n%s" % (expected, entry))
    code, run = reg_query(wine_run, prefix, RUN_KEY, "Velmora")
    if code != 0 or "velmora.exe" not in run:
        fail("no autostart value:\n" + run)

    exe = os.path.join(install, "velmora.exe")
    out = wine(wine_run, prefix, exe, "--version", check=True).stdout.decode(errors="replace").strip()
    if out != "Velmora " + version:
        fail("--version printed %r" % out)
    serve_once(wine_run, prefix, exe)
    if not os.path.isfile(os.path.join(data, "panel.db")):
        fail("the installed program kept no panel.db in %APPDATA%\\Velmora")
    if os.path.exists(os.path.join(install, "data")):
        fail("the installed program wrote a data folder beside itself")

    wine(wine_run, prefix, os.path.join(install, "uninstall.exe"), "/S", check=True)
    # The uninstaller works from a copy of itself, which goes on after the started one ends.
    if not wait_for(lambda: not os.path.exists(install), 60):
        fail("left after uninstalling: %s" % os.listdir(install))
    if os.path.exists(shortcut):
        fail("the Start-menu shortcut is left")
    if reg_query(wine_run, prefix, UNINSTALL_KEY)[0] == 0:
        fail("the Apps & features entry is left")
    if reg_query(wine_run, prefix, RUN_KEY, "Velmora")[0] == 0:
        fail("the autostart value is left")
    if not os.path.isfile(os.path.join(data, "panel.db")):
        fail("the uninstaller touched the data folder")
    print("installer: installed, ran and uninstalled; the data folder kept")


if __name__ == "__main__":
    main()
