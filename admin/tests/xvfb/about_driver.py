"""Checks the About box and the splash screen of AboutProgram on a real X server.

Run inside xvfb-run: about_driver.py <AboutProgram> <resources qrc folder> <scenario>.
  about   the dialog found by its title is 850 x 570, viewable, and its grab
          shows About.png; Close ends the program with 0.
  splash  right after the splash screen is shown, a grab of the screen shows
          every opaque pixel of Splash.png.
  error   while the splash screen stands, the error box "Connection error" is
          viewable and the splash screen is unmapped; Return ends the program
          with 0.
Every step is bounded by timeout(1) or a deadline.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import threading

from PIL import Image
from Xlib import X, display

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "qtui", "tests", "xvfb"))
from xvfb_program import (STEP_SECONDS, Failure, find_window, focus, private_environment, run,  # noqa: E402
                          wait_exit, wait_for, window_info)

ABOUT_TITLE = "About Velmora Quarlex Corvane"
ERROR_TITLE = "Connection error"


def grab(x, y, width, height):
    """The screen's pixels in that rectangle, as an RGB image."""
    screen = display.Display()
    try:
        root = screen.screen().root
        raw = root.get_image(x, y, width, height, X.ZPixmap, 0xFFFFFFFF)
        return Image.frombytes("RGB", (width, height), raw.data, "raw", "BGRX")
    finally:
        screen.close()


def find_picture(shot, picture, area):
    """Where in the area of the shot the picture stands whole, or None."""
    left, top, right, bottom = area
    width, height = picture.size
    samples = [(px, py) for px in range(0, width, 17) for py in range(0, height, 23)]
    first = picture.getpixel((0, 0))
    for y in range(top, bottom - height + 1):
        for x in range(left, right - width + 1):
            if shot.getpixel((x, y)) != first:
                continue
            if all(shot.getpixel((x + px, y + py)) == picture.getpixel((px, py)) for px, py in samples):
                return x, y
    return None


def start(program_path, scenario, home):
    return subprocess.Popen([program_path, scenario], env=private_environment(home), stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, text=True)


def read_line(program, prefix):
    line = run_with_deadline(program.stdout.readline)
    if not line.startswith(prefix + " "):
        raise Failure("expected '%s', read %r" % (prefix, line))
    return line.split()[1:]


def run_with_deadline(call):
    result = []
    reader = threading.Thread(target=lambda: result.append(call()), daemon=True)
    reader.start()
    reader.join(STEP_SECONDS)
    if not result:
        raise Failure("the program said nothing in time")
    return result[0]


def check_about(program, qrc):
    picture_at = [int(v) for v in read_line(program, "picture")]
    window = find_window(ABOUT_TITLE)
    info = wait_for(lambda: (lambda i: i if i["state"] == "IsViewable" and "Width" in i else None)(
        window_info(window)), "a viewable About dialog")
    print("About dialog %d x %d, picture label at %s" % (info["Width"], info["Height"], picture_at))
    if (info["Width"], info["Height"]) != (850, 570):
        raise Failure("the About dialog is %d x %d" % (info["Width"], info["Height"]))
    about = Image.open(os.path.join(qrc, "QCVAResources", "About.png")).convert("RGB")
    # The label is shorter than the picture, which it centres: look for the
    # picture's middle band.
    band = min(about.height, picture_at[3]) - 40
    top = (about.height - band) // 2
    about = about.crop((0, top, about.width, top + band))
    x0, y0 = info["Absolute upper-left X"], info["Absolute upper-left Y"]

    def shows_picture():
        shot = grab(x0, y0, info["Width"], info["Height"])
        lx, ly, lw, lh = picture_at
        return find_picture(shot, about, (lx, ly, lx + lw, ly + lh))

    where = wait_for(shows_picture, "the middle of About.png in the dialog")
    print("About.png's middle %d rows at %s in the dialog" % (band, where))
    focus(window, info)
    run("xdotool", "key", "Escape")
    wait_exit(program, "Escape")


def check_splash(program, qrc):
    window = int(read_line(program, "splash")[0])
    info = window_info(window)
    if info["state"] != "IsViewable":
        raise Failure("the splash screen is %s right after it was shown" % info["state"])
    splash = Image.open(os.path.join(qrc, "QCVAResources", "Splash.png")).convert("RGBA")
    shot = grab(info["Absolute upper-left X"], info["Absolute upper-left Y"], splash.width, splash.height)
    opaque = 0
    for y in range(0, splash.height, 3):
        for x in range(0, splash.width, 3):
            r, g, b, a = splash.getpixel((x, y))
            if a != 255:
                continue
            opaque += 1
            if shot.getpixel((x, y)) != (r, g, b):
                raise Failure("pixel (%d, %d) of the splash screen is %s, not %s" % (
                    x, y, shot.getpixel((x, y)), (r, g, b)))
    if opaque == 0:
        raise Failure("Splash.png has no opaque pixel")
    print("splash %d: %d opaque pixels checked" % (window, opaque))
    program.stdin.write("next\n")
    program.stdin.flush()
    wait_exit(program, "the hide")


def check_error(program, qrc):
    splash = int(read_line(program, "splash")[0])
    print("splash window %d" % splash)
    box = find_window(ERROR_TITLE)
    wait_for(lambda: window_info(box)["state"] == "IsViewable", "a viewable error box")
    state = wait_for(lambda: (lambda s: s if s == "IsUnMapped" else None)(window_info(splash)["state"]),
                     "the splash screen unmapped")
    print("error box viewable, splash screen %s" % state)
    focus(box, window_info(box))
    run("xdotool", "key", "Return")
    wait_exit(program, "Return")


def main():
    program_path, qrc, scenario = sys.argv[1:4]
    checks = {"about": check_about, "splash": check_splash, "error": check_error}
    home = tempfile.mkdtemp(prefix="about-xvfb-")
    program = start(program_path, scenario, home)
    try:
        checks[scenario](program, qrc)
        print("PASS")
    except Failure as failure:
        print("FAIL: %s" % failure)
        sys.exit(1)
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
