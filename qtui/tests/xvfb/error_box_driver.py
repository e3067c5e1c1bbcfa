"""Checks the error box of ErrorBoxProgram on a real X server.

Run inside xvfb-run with a 1280 x 1024 screen: the box must appear viewable,
centred on the screen under the pointer, and Return must close it so that the
program exits 0. Every step is bounded by timeout(1).
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

STEP_SECONDS = 30
TITLE = "Could not add user"
CENTRE = (640, 512)


def run(*args):
    return subprocess.run(["timeout", str(STEP_SECONDS), *args], capture_output=True, text=True)


def fail(message, program=None):
    if program is not None and program.poll() is None:
        program.kill()
        program.wait()
    print("FAIL: " + message)
    sys.exit(1)


def wait_for(check, what, program):
    deadline = time.monotonic() + STEP_SECONDS
    while time.monotonic() < deadline:
        value = check()
        if value:
            return value
        time.sleep(0.05)
    fail("timed out waiting for " + what, program)


def pointer_at(x, y):
    location = run("xdotool", "getmouselocation").stdout
    return "x:%d y:%d " % (x, y) in location


def window_info(window):
    text = run("xwininfo", "-id", window).stdout
    fields = {}
    for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
        match = re.search(r"^\s*" + key + r":\s+(-?\d+)", text, re.MULTILINE)
        if match:
            fields[key] = int(match.group(1))
    fields["viewable"] = "Map State: IsViewable" in text
    return fields


def main():
    program_path = sys.argv[1]
    # Move first, then poll: mousemove --sync hangs when the pointer is there.
    run("xdotool", "mousemove", str(CENTRE[0]), str(CENTRE[1]))
    wait_for(lambda: pointer_at(*CENTRE), "the pointer", None)

    home = tempfile.mkdtemp(prefix="qtui-xvfb-")
    env = dict(os.environ)
    for name in ("QT_QPA_PLATFORMTHEME", "SESSION_MANAGER", "DBUS_SESSION_BUS_ADDRESS"):
        env.pop(name, None)
    env.update(QT_QPA_PLATFORM="xcb", HOME=home, XDG_CONFIG_HOME=home + "/config",
               XDG_DATA_HOME=home + "/data", XDG_CACHE_HOME=home + "/cache",
               XDG_RUNTIME_DIR=home + "/runtime", TMPDIR=home + "/tmp")
    for folder in ("config", "data", "cache", "runtime", "tmp"):
        os.makedirs(os.path.join(home, folder), mode=0o700)
    program = subprocess.Popen([program_path], env=env)
    try:
        found = run("xdotool", "search", "--sync", "--onlyvisible", "--name", "^" + TITLE + "$")
        windows = found.stdout.split()
        if found.returncode != 0 or not windows:
            fail("no window named " + TITLE, program)
        window = windows[0]
        info = wait_for(lambda: (lambda i: i if i["viewable"] and "Width" in i else None)(window_info(window)),
                        "a viewable box", program)
        centre_x = info["Absolute upper-left X"] + info["Width"] / 2
        centre_y = info["Absolute upper-left Y"] + info["Height"] / 2
        print("box %d x %d at (%d, %d), centre (%.1f, %.1f)" % (
            info["Width"], info["Height"], info["Absolute upper-left X"], info["Absolute upper-left Y"],
            centre_x, centre_y))
        if abs(centre_x - CENTRE[0]) > 1 or abs(centre_y - CENTRE[1]) > 1:
            fail("the box is not centred on the screen", program)
        if run("xdotool", "windowfocus", "--sync", window).returncode != 0:
            fail("could not focus the box", program)
        run("xdotool", "key", "Return")
        try:
            code = program.wait(timeout=STEP_SECONDS)
        except subprocess.TimeoutExpired:
            fail("Return did not close the box", program)
        if code != 0:
            fail("the program exited %d" % code)
        print("PASS")
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
