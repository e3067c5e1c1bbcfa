#!/usr/bin/python3
"""Runs the geometry probe twice on the X server of xvfb-run.

The first run must open its dialog centred on the 1280x1024 screen; the
dialog is moved to 100,120 with xdotool and closed with Escape. The second
run must open it at 100,120, read back from the window-geometry file, which
must be private to the user (0600).

Every step runs under `timeout`; every wait polls with a bound.
"""

import os
import shutil
import stat
import subprocess
import sys
import tempfile
import time
import uuid

SCREEN = (1280, 1024)
TITLE = "Geometry Probe"
STEP_SECONDS = 10
WAIT_SECONDS = 15


def step(args, seconds=STEP_SECONDS):
    result = subprocess.run(["timeout", str(seconds)] + args, capture_output=True, text=True)
    return result.returncode, result.stdout


def wait_for(what, check, seconds=WAIT_SECONDS):
    deadline = time.monotonic() + seconds
    last = None
    while time.monotonic() < deadline:
        ok, last = check()
        if ok:
            return last
        time.sleep(0.05)
    raise AssertionError(f"{what}: still {last!r} after {seconds} s")


def geometry(window):
    code, out = step(["xdotool", "getwindowgeometry", "--shell", window])
    if code != 0:
        return None
    values = dict(line.split("=", 1) for line in out.split() if "=" in line)
    return tuple(int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))


def find_window():
    def check():
        code, out = step(["xdotool", "search", "--onlyvisible", "--name", f"^{TITLE}$"], 5)
        ids = out.split()
        return code == 0 and len(ids) == 1, ids[0] if ids else None

    return wait_for("the probe's window", check)


def start(probe, environment):
    return subprocess.Popen([probe], env=environment)


def close_with_escape(window, process):
    x, y, width, height = geometry(window)
    step(["xdotool", "mousemove", str(x + width // 2), str(y + height // 2)])

    def pointer_inside():
        code, out = step(["xdotool", "getmouselocation", "--shell"])
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        inside = code == 0 and x <= int(values.get("X", -1)) < x + width and y <= int(values.get("Y", -1)) < y + height
        return inside, out

    wait_for("the pointer over the window", pointer_inside)

    def closed():
        if process.poll() is not None:
            return True, process.returncode
        step(["xdotool", "windowfocus", window])
        step(["xdotool", "key", "Escape"])
        try:
            process.wait(timeout=1)
        except subprocess.TimeoutExpired:
            pass
        return process.poll() is not None, process.poll()

    code = wait_for("the probe's exit after Escape", closed)
    assert code == 0, f"the probe ended with {code}"


def main():
    probe = sys.argv[1]
    home = tempfile.mkdtemp(prefix="qtui-xvfb-")
    marker = str(uuid.uuid4())
    environment = dict(os.environ)
    for name in ("QT_QPA_PLATFORMTHEME", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "SESSION_MANAGER"):
        environment.pop(name, None)
    folders = {"XDG_CONFIG_HOME": "config", "XDG_DATA_HOME": "data", "XDG_CACHE_HOME": "cache",
               "XDG_RUNTIME_DIR": "runtime", "TMPDIR": "tmp"}
    for name, folder in folders.items():
        path = os.path.join(home, folder)
        os.mkdir(path, 0o700)
        environment[name] = path
    environment.update(HOME=home, QT_QPA_PLATFORM="xcb", QC_XVFB_PROBE=marker)
    settings = os.path.join(home, "config", "Velmora Prefs Folder", "Quarlex Corvane", "UIGeometrySettingsQt5.ini")

    processes = []
    try:
        first = start(probe, environment)
        processes.append(first)
        window = find_window()
        x, y, width, height = wait_for(
            "the first window centred",
            lambda: ((g := geometry(window)) is not None
                     and g[0] == (SCREEN[0] - g[2]) // 2 and g[1] == (SCREEN[1] - g[3]) // 2, g))
        assert (width, height) == (400, 300), (width, height)
        code, _ = step(["xdotool", "windowmove", window, "100", "120"])
        assert code == 0
        wait_for("the window at 100,120", lambda: ((g := geometry(window)) is not None and g[:2] == (100, 120), g))
        close_with_escape(window, first)

        mode = stat.S_IMODE(os.stat(settings).st_mode)
        assert mode == 0o600, oct(mode)
        with open(settings, encoding="utf-8") as f:
            assert "11ProbeDialog" in f.read()

        second = start(probe, environment)
        processes.append(second)
        window = find_window()
        wait_for("the second window at 100,120",
                 lambda: ((g := geometry(window)) is not None and g[:2] == (100, 120), g))
        close_with_escape(window, second)
        print("window geometry kept across runs")
    finally:
        for process in processes:
            if process.poll() is None:
                process.kill()
                process.wait(timeout=STEP_SECONDS)
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
