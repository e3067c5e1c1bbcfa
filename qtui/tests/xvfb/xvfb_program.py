"""Helpers of the drivers that run one of our programs on a real X server.

Every step is bounded: commands run under timeout(1), waits have deadlines.
"""
import os
import re
import subprocess
import time

STEP_SECONDS = 30


class Failure(Exception):
    pass


def run(*args):
    return subprocess.run(["timeout", str(STEP_SECONDS), *args], capture_output=True, text=True)


def wait_for(check, what):
    deadline = time.monotonic() + STEP_SECONDS
    while time.monotonic() < deadline:
        value = check()
        if value:
            return value
        time.sleep(0.05)
    raise Failure("timed out waiting for " + what)


def window_info(window):
    """Position, size and map state ("IsViewable", "IsUnMapped", ...) of a window."""
    text = run("xwininfo", "-id", str(window)).stdout
    fields = {}
    for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
        match = re.search(r"^\s*" + key + r":\s+(-?\d+)", text, re.MULTILINE)
        if match:
            fields[key] = int(match.group(1))
    match = re.search(r"Map State: (\w+)", text)
    fields["state"] = match.group(1) if match else None
    fields["viewable"] = fields["state"] == "IsViewable"
    return fields


def find_window(title):
    found = run("xdotool", "search", "--sync", "--onlyvisible", "--name", "^" + title + "$")
    windows = found.stdout.split()
    if found.returncode != 0 or not windows:
        raise Failure("no window named " + title)
    return windows[0]


def private_environment(home):
    """The environment of a program under test: the xcb platform and its own
    home, XDG folders and temporary folder below home."""
    env = dict(os.environ)
    for name in ("QT_QPA_PLATFORMTHEME", "SESSION_MANAGER", "DBUS_SESSION_BUS_ADDRESS"):
        env.pop(name, None)
    env.update(QT_QPA_PLATFORM="xcb", HOME=home, XDG_CONFIG_HOME=home + "/config",
               XDG_DATA_HOME=home + "/data", XDG_CACHE_HOME=home + "/cache",
               XDG_RUNTIME_DIR=home + "/runtime", TMPDIR=home + "/tmp")
    for folder in ("config", "data", "cache", "runtime", "tmp"):
        os.makedirs(os.path.join(home, folder), mode=0o700)
    return env


def focus(window, info):
    """Moves the pointer into the window and gives it the keyboard."""
    run("xdotool", "mousemove", str(info["Absolute upper-left X"] + 5), str(info["Absolute upper-left Y"] + 5))
    if run("xdotool", "windowfocus", "--sync", str(window)).returncode != 0:
        raise Failure("could not focus window %s" % window)


def wait_exit(program, what):
    try:
        code = program.wait(timeout=STEP_SECONDS)
    except subprocess.TimeoutExpired:
        raise Failure(what + " did not end the program")
    if code != 0:
        raise Failure("the program exited %d" % code)
