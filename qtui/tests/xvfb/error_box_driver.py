"""Checks the error box of ErrorBoxProgram on a real X server.

Run inside xvfb-run with a 1280 x 1024 screen: the box must appear viewable,
centred on the screen under the pointer, and Return must close it so that the
program exits 0. Every step is bounded by timeout(1).
"""
import shutil
import subprocess
import sys
import tempfile

from xvfb_program import Failure, find_window, private_environment, run, wait_exit, wait_for, window_info

TITLE = "Could not add user"
CENTRE = (640, 512)


def pointer_at(x, y):
    location = run("xdotool", "getmouselocation").stdout
    return "x:%d y:%d " % (x, y) in location


def check(program):
    window = find_window(TITLE)
    info = wait_for(lambda: (lambda i: i if i["viewable"] and "Width" in i else None)(window_info(window)),
                    "a viewable box")
    centre_x = info["Absolute upper-left X"] + info["Width"] / 2
    centre_y = info["Absolute upper-left Y"] + info["Height"] / 2
    print("box %d x %d at (%d, %d), centre (%.1f, %.1f)" % (
        info["Width"], info["Height"], info["Absolute upper-left X"], info["Absolute upper-left Y"],
        centre_x, centre_y))
    if abs(centre_x - CENTRE[0]) > 1 or abs(centre_y - CENTRE[1]) > 1:
        raise Failure("the box is not centred on the screen")
    if run("xdotool", "windowfocus", "--sync", window).returncode != 0:
        raise Failure("could not focus the box")
    run("xdotool", "key", "Return")
    wait_exit(program, "Return")


def main():
    program_path = sys.argv[1]
    home = tempfile.mkdtemp(prefix="qtui-xvfb-")
    program = None
    try:
        # Move first, then poll: mousemove --sync hangs when the pointer is there.
        run("xdotool", "mousemove", str(CENTRE[0]), str(CENTRE[1]))
        wait_for(lambda: pointer_at(*CENTRE), "the pointer")
        program = subprocess.Popen([program_path], env=private_environment(home))
        check(program)
        print("PASS")
    except Failure as failure:
        print("FAIL: %s" % failure)
        sys.exit(1)
    finally:
        if program is not None and program.poll() is None:
            program.kill()
            program.wait()
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
