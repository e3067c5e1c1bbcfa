"""Journeys of the administration application against the real server.

journeys.py <journey> <QuarlexCorvaneServer> <QuarlexCorvane>

Each journey runs in a network namespace of its own (the detection ports are
fixed) with an X socket folder of its own: the script runs itself again under
`unshare --net --mount` with the loopback up, then on an Xvfb of its own under
dbus-run-session. It ends with 77 (skipped) when the namespaces cannot be
made. Widgets are found over AT-SPI, keys and clicks go through xdotool,
pixels are read from the screen, and every wait is bounded.

  start       the splash screen, then the main window with the server's
              status; the management calls are logged on standard output
  noserver    no server: after the detection the error box stands alone
              (no splash screen mapped); OK ends the program with 1
  single      a second start ends with 0 and focuses the first window;
              Ctrl+Q ends the program with 0, and so does WM_DELETE_WINDOW
  preferences Time Intervals shows the server's values; changed and
              confirmed, the server answers them
  adduser     "list, ghost" added: both selected and in the server's
              configuration; "list" again: the server's refusal is shown
  monitor     a registered desktop client's row with the grey icon; "Add to
              Users List" adds its user: the blue icon, the Users tab and
              the server list it
  groups      a new group with a user, a folder and a preset kind, as the
              server stores it; its copy shows a vanished folder in red and
              is removed after the question; a stored kind that no box
              stands for survives an OK
"""
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "qtui", "tests", "xvfb"))
from xvfb_program import STEP_SECONDS, Failure, run, wait_for  # noqa: E402

SKIP = 77
MARKER = "QC_ADMIN_JOURNEY"
MAIN_TITLE = "Quarlex Corvane"
SPLASH_SIZE = (908, 511)


def outer(argv):
    """Runs the journey in a network namespace of its own."""
    namespaces = ["unshare", "--net", "--mount", "--propagation", "private"]
    sockets = "/tmp/.X11-unix"
    private_sockets = "mkdir -p %s && chmod 1777 %s && mount -t tmpfs -o mode=1777 tmpfs %s" % ((sockets,) * 3)
    probe = subprocess.run(namespaces + ["sh", "-c", private_sockets], capture_output=True, text=True)
    if probe.returncode != 0:
        print("skipped: no network and mount namespace (%s)" % probe.stderr.strip())
        return SKIP
    # A socket folder of its own keeps the X server apart from other
    # journeys' and tests'; /tmp itself stays shared, since the clone and its
    # build may live there. The display number is unique anyway: Xvfb picks it
    # by the lock files in /tmp.
    inner = private_sockets + " && ip link set lo up && exec /usr/bin/python3 \"$@\""
    command = namespaces + ["sh", "-c", inner, "journey", os.path.abspath(__file__), "--display"] + argv
    # Its own process group, so that a journey past its time ends whole.
    journey = subprocess.Popen(command, start_new_session=True)
    try:
        return journey.wait(timeout=240)
    except subprocess.TimeoutExpired:
        os.killpg(journey.pid, signal.SIGKILL)
        journey.wait(10)
        print("FAILED: the journey took longer than 240 s")
        return 1


def start_xvfb():
    """An Xvfb that chose a free display number itself (-displayfd), and the
    number; None and Xvfb's complaint when it did not start."""
    read_end, write_end = os.pipe()
    log = tempfile.TemporaryFile()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp", "-screen", "0",
                             "1600x1200x24"], pass_fds=(write_end,), stdout=log, stderr=log)
    os.close(write_end)
    number = b""
    deadline = time.monotonic() + STEP_SECONDS
    try:
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
    finally:
        os.close(read_end)
    if number.strip():
        return xvfb, number.decode().strip(), ""
    stop(xvfb)
    log.seek(0)
    return None, None, log.read().decode(errors="replace")


def stop(process):
    process.terminate()
    try:
        process.wait(10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait(10)


def with_display(argv):
    """Runs the journey on an X server of its own under a session bus."""
    complaint = ""
    for _ in range(3):
        xvfb, number, complaint = start_xvfb()
        if xvfb is not None:
            break
    else:
        print("FAILED: Xvfb did not start: " + complaint)
        return 1
    # The accessibility bus keeps its socket in the runtime folder.
    runtime = tempfile.mkdtemp(prefix="qc-journey-runtime-")
    env = dict(os.environ, DISPLAY=":" + number, XDG_RUNTIME_DIR=runtime)
    env.pop("XAUTHORITY", None)
    try:
        return subprocess.run(["dbus-run-session", "--", "/usr/bin/python3", os.path.abspath(__file__), "--inner"]
                              + argv, env=env, timeout=240).returncode
    finally:
        shutil.rmtree(runtime, ignore_errors=True)
        stop(xvfb)


# Bounded helpers ------------------------------------------------------------

def post(port, namespace, operation, body):
    """One SOAP call to a service on this machine; the answer's text."""
    envelope = ('<?xml version="1.0" encoding="UTF-8"?>'
                '<SOAP-ENV:Envelope xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/" '
                'xmlns:ns="%s"><SOAP-ENV:Body><ns:%s>%s</ns:%s></SOAP-ENV:Body></SOAP-ENV:Envelope>'
                % (namespace, operation, body, operation))
    request = urllib.request.Request("http://127.0.0.1:%d" % port, envelope.encode(),
                                     {"Content-Type": "text/xml; charset=utf-8", "SOAPAction": '""'})
    with urllib.request.urlopen(request, timeout=STEP_SECONDS) as answer:
        return answer.read().decode()


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Output:
    """Collects a child's standard output on a thread."""

    def __init__(self, stream):
        self.text = ""
        self.lock = threading.Lock()
        threading.Thread(target=self.read, args=(stream,), daemon=True).start()

    def read(self, stream):
        for line in stream:
            with self.lock:
                self.text += line

    def get(self):
        with self.lock:
            return self.text


class Journey:
    def __init__(self, server_program, app_program):
        self.server_program = server_program
        self.app_program = app_program
        self.folder = tempfile.mkdtemp(prefix="qc-journey-")
        self.children = []
        self.opened = os.path.join(self.folder, "opened")
        bin_folder = os.path.join(self.folder, "bin")
        os.makedirs(bin_folder)
        opener = os.path.join(bin_folder, "xdg-open")
        with open(opener, "w") as f:
            f.write("#!/bin/sh\nprintf '%%s\\n' \"$1\" >> '%s'\n" % self.opened)
        os.chmod(opener, 0o700)
        self.bin_folder = bin_folder

    def environment(self, home):
        env = dict(os.environ)
        for name in ("QT_QPA_PLATFORMTHEME", "SESSION_MANAGER", "AT_SPI_BUS_ADDRESS"):
            env.pop(name, None)
        env.update(QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1",
                   HOME=home, XDG_CONFIG_HOME=home + "/config", XDG_DATA_HOME=home + "/data",
                   XDG_CACHE_HOME=home + "/cache", XDG_RUNTIME_DIR=home + "/runtime", TMPDIR=home + "/tmp",
                   PATH=self.bin_folder + ":" + env.get("PATH", "/usr/bin:/bin"))
        env[MARKER] = "1"
        for folder in ("config", "data", "cache", "runtime", "tmp"):
            os.makedirs(os.path.join(home, folder), mode=0o700, exist_ok=True)
        return env

    def start_server(self):
        self.preferences = os.path.join(self.folder, "prefs")
        os.makedirs(self.preferences)
        self.management_port = free_port()
        self.sync_port = free_port()
        env = dict(os.environ)
        env[MARKER] = "1"
        server = subprocess.Popen(
            [self.server_program, "-ds", "-dl", "5", "-zvk_GlobalSharedVelmoraPreferences", self.preferences,
             "-mp", str(self.management_port), "-sp", str(self.sync_port)],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, env=env)
        self.children.append(server)
        self.server_output = Output(server.stdout)
        wait_for(lambda: "startup complete" in self.server_output.get(), "the server's start")
        return server

    def start_app(self, home_name="home"):
        home = os.path.join(self.folder, home_name)
        for _ in range(3):
            app = subprocess.Popen([self.app_program, "-ds", "-dl", "5"], stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT, text=True, env=self.environment(home))
            self.children.append(app)
            app.output = Output(app.stdout)
            app.started = time.monotonic()
            # On a loaded machine the X server now and then refuses a new
            # client; such a start ends at once and is tried again.
            try:
                app.wait(2)
            except subprocess.TimeoutExpired:
                return app
            if "could not connect to display" not in app.output.get():
                return app
        return app

    def finish(self):
        for child in self.children:
            if child.poll() is None:
                child.send_signal(signal.SIGINT if child.args[0] == self.server_program else signal.SIGTERM)
                try:
                    child.wait(10)
                except subprocess.TimeoutExpired:
                    child.kill()
                    child.wait(10)
        shutil.rmtree(self.folder, ignore_errors=True)

    def soap(self, operation, body=""):
        """A management call of our own; the answer's text."""
        return post(self.management_port, "http://www.velmora.com/QCManager", operation, body)


# X windows --------------------------------------------------------------------

def mapped_windows():
    """(id, width, height, name) of every viewable window."""
    text = run("xwininfo", "-root", "-tree").stdout
    windows = []
    for line in text.splitlines():
        line = line.strip()
        if not line.startswith("0x"):
            continue
        parts = line.split()
        window = parts[0]
        name = line[line.find('"') + 1:line.rfind('"')] if '"' in line else ""
        size = [p for p in parts if "x" in p and "+" in p and not p.startswith("0x")]
        if not size:
            continue
        width, height = size[0].split("+")[0].split("x")
        windows.append((window, int(width), int(height), name))
    viewable = []
    for window, width, height, name in windows:
        if "IsViewable" in run("xwininfo", "-id", window).stdout:
            viewable.append((window, width, height, name))
    return viewable


def splash_mapped():
    return any((w, h) == SPLASH_SIZE for _, w, h, _ in mapped_windows())


def window_named(title):
    found = run("xdotool", "search", "--onlyvisible", "--name", "^" + title + "$")
    windows = found.stdout.split()
    return windows[0] if found.returncode == 0 and windows else None


def focus(window):
    geometry = run("xdotool", "getwindowgeometry", window).stdout
    position = [line for line in geometry.splitlines() if "Position" in line]
    if position:
        x, y = position[0].split()[1].split(",")
        run("xdotool", "mousemove", str(int(x) + 20), str(int(y) + 20))
    run("xdotool", "windowfocus", "--sync", window)


def send_delete_window(window):
    from Xlib import X, display, protocol
    screen = display.Display()
    try:
        target = screen.create_resource_object("window", int(window, 16) if window.startswith("0x") else int(window))
        protocols = screen.intern_atom("WM_PROTOCOLS")
        delete = screen.intern_atom("WM_DELETE_WINDOW")
        event = protocol.event.ClientMessage(window=target, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        target.send_event(event, event_mask=X.NoEventMask)
        screen.flush()
    finally:
        screen.close()


# AT-SPI -----------------------------------------------------------------------

def atspi():
    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi
    return Atspi


def find_app(pid):
    Atspi = atspi()

    def look():
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            try:
                if app is not None and app.get_process_id() == pid:
                    app.set_cache_mask(Atspi.Cache.NONE)
                    return app
            except Exception:
                continue
        return None
    return wait_for(look, "the application on the accessibility bus")


def walk(node, depth=0, limit=4000, showing_only=True):
    """Every accessible below node (bounded), skipping hidden subtrees."""
    Atspi = atspi()
    found = []
    stack = [(node, 0)]
    while stack and len(found) < limit:
        current, level = stack.pop()
        try:
            count = current.get_child_count()
        except Exception:
            continue
        for i in range(count):
            try:
                child = current.get_child_at_index(i)
                if child is None:
                    continue
                states = child.get_state_set()
                if showing_only and child.get_role_name() not in ("list item", "table cell", "menu item", "menu") \
                        and not states.contains(Atspi.StateType.SHOWING):
                    continue
            except Exception:
                continue
            found.append(child)
            if level < 40:
                stack.append((child, level + 1))
    return found


def find(node, role, name=None, description=None, contains=None, showing_only=True):
    for child in walk(node, showing_only=showing_only):
        try:
            if child.get_role_name() != role:
                continue
            if name is not None and child.get_name() != name:
                continue
            if description is not None and child.get_description() != description:
                continue
            if contains is not None and contains not in child.get_name():
                continue
            return child
        except Exception:
            continue
    return None


def wait_find(node, role, **kwargs):
    return wait_for(lambda: find(node, role, **kwargs), "%s %s" % (role, kwargs))


def text_of(node):
    Atspi = atspi()
    try:
        return Atspi.Text.get_text(node, 0, Atspi.Text.get_character_count(node))
    except Exception:
        return node.get_name()


def do_action(node):
    Atspi = atspi()
    if Atspi.Action.get_n_actions(node) == 0:
        raise Failure("no action on " + node.get_name())
    Atspi.Action.do_action(node, 0)


def click_center(node):
    Atspi = atspi()
    extents = Atspi.Component.get_extents(node, Atspi.CoordType.SCREEN)
    x, y = extents.x + extents.width // 2, extents.y + extents.height // 2
    run("xdotool", "mousemove", str(x), str(y))
    wait_for(lambda: run("xdotool", "getmouselocation").stdout.startswith("x:%d y:%d" % (x, y)), "the pointer")
    run("xdotool", "click", "1")


def is_checked(node):
    Atspi = atspi()
    return node.get_state_set().contains(Atspi.StateType.CHECKED)


# Journeys -----------------------------------------------------------------------

def expect_exit(program, expected, what):
    try:
        code = program.wait(timeout=STEP_SECONDS)
    except subprocess.TimeoutExpired:
        raise Failure(what + ": the program did not end")
    if code != expected:
        raise Failure("%s: exit code %d" % (what, code))


def main_window(journey, app):
    accessible = find_app(app.pid)
    frame = wait_find(accessible, "frame", name=MAIN_TITLE)
    return accessible, frame


def journey_start(journey):
    journey.start_server()
    app = journey.start_app()
    wait_for(splash_mapped, "the splash screen")
    accessible, frame = main_window(journey, app)
    status = wait_find(frame, "label", contains="Service running at")
    if not text_of(status).endswith("port %d" % journey.sync_port):
        raise Failure("status: " + text_of(status))
    wait_for(lambda: not splash_mapped(), "the splash screen to go")
    tabs = wait_find(frame, "page tab list")
    if tabs.get_name() != "Groups":
        raise Failure("current tab: " + tabs.get_name())
    output = wait_for(lambda: "Get sync server info" in app.output.get() and app.output.get(), "the call log")
    if "GssSoapCalls - " not in output:
        raise Failure("no call log lines")


def journey_noserver(journey):
    app = journey.start_app()
    wait_for(splash_mapped, "the splash screen")
    error = wait_for(lambda: window_named("Connection error"), "the error box")
    if time.monotonic() - app.started < 5:
        raise Failure("the error came before the detection's 5 s")
    accessible = find_app(app.pid)
    alert = wait_find(accessible, "alert", name="Connection error")
    if not find(alert, "label", name="Quarlex Corvane Service is not running or not accessible."):
        raise Failure("the error box's text")
    if splash_mapped():
        raise Failure("the splash screen stands over the error box")
    focus(error)
    run("xdotool", "key", "--window", error, "Return")
    expect_exit(app, 1, "OK of the error box")


def journey_single(journey):
    journey.start_server()
    app = journey.start_app()
    accessible, frame = main_window(journey, app)
    window = wait_for(lambda: window_named(MAIN_TITLE), "the main window")
    # Another window takes the focus; the second start brings ours back.
    other = subprocess.Popen(["xlogo", "-geometry", "100x100+1400+1000"], env=dict(os.environ, **{MARKER: "1"}))
    journey.children.append(other)
    logo = wait_for(lambda: window_named("xlogo"), "the other window")
    focus(logo)
    wait_for(lambda: run("xdotool", "getwindowfocus").stdout.strip() == logo, "the other window's focus")
    # The pointer over our window gives it a recent event time, which its
    # activation needs without a window manager.
    geometry = run("xdotool", "getwindowgeometry", window).stdout
    x, y = [line for line in geometry.splitlines() if "Position" in line][0].split()[1].split(",")
    run("xdotool", "mousemove", str(int(x) + 40), str(int(y) + 40))
    second = journey.start_app("home")
    expect_exit(second, 0, "the second start")
    wait_for(lambda: run("xdotool", "getwindowfocus").stdout.strip() == window, "the first window's focus")
    focus(window)
    run("xdotool", "key", "--window", window, "ctrl+q")
    expect_exit(app, 0, "Ctrl+Q")

    app = journey.start_app()
    main_window(journey, app)
    window = wait_for(lambda: window_named(MAIN_TITLE), "the main window")
    send_delete_window(window)
    expect_exit(app, 0, "WM_DELETE_WINDOW")


def journey_preferences(journey):
    journey.start_server()
    app = journey.start_app()
    accessible, frame = main_window(journey, app)
    item = wait_find(frame, "menu item", name="Preferences...", showing_only=False)
    do_action(item)
    dialog = wait_find(accessible, "dialog", name="Velmora Quarlex Corvane Preferences")
    category = wait_find(dialog, "list item", name="Time Intervals")
    click_center(category)
    clean = wait_find(dialog, "check box", name="Clean up closed connections older than")
    watch = wait_find(dialog, "check box",
                      name="Check changes in folders containing presets for distribution every")
    fields = [f for f in walk(dialog) if f.get_role_name() == "text"]
    values = sorted(text_of(f) for f in fields)
    if values != ["12", "5"] or not is_checked(clean) or not is_checked(watch):
        raise Failure("time intervals: %s %s %s" % (values, is_checked(clean), is_checked(watch)))
    clean_field = [f for f in fields if text_of(f) == "12"][0]
    click_center(clean_field)
    window = wait_for(lambda: window_named("Velmora Quarlex Corvane Preferences"), "the dialog's window")
    run("xdotool", "key", "--window", window, "ctrl+a")
    run("xdotool", "type", "--window", window, "24")
    wait_for(lambda: text_of(clean_field) == "24", "the typed interval")
    click_center(watch)
    wait_for(lambda: not is_checked(watch), "the unticked box")
    do_action(wait_find(dialog, "push button", name="OK"))
    answer = wait_for(lambda: "<mCleanConnectionInterval>24<" in journey.soap("GetPreferences") and
                      journey.soap("GetPreferences"), "the server's new preferences")
    for expected in ("<mWatchDatabases>false<", "<mWatchDatabasesInterval>5<", "<mCleanConnections>true<"):
        if expected not in answer:
            raise Failure("GetPreferences answered: " + answer)


def server_configuration(journey):
    """The texts of the server's configuration files."""
    texts = []
    for folder, _, files in os.walk(journey.preferences):
        for name in files:
            try:
                with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
                    texts.append(f.read())
            except OSError:
                pass
    return "\n".join(texts)


def add_users(journey, accessible, frame, names):
    add = wait_find(frame, "push button", description="Add")
    click_center(add)
    dialog = wait_find(accessible, "dialog", name="Add Users")
    Atspi = atspi()
    edit = [f for f in walk(dialog) if f.get_role_name() == "text" and
            f.get_state_set().contains(Atspi.StateType.EDITABLE)][0]
    click_center(edit)
    window = wait_for(lambda: window_named("Add Users"), "the dialog's window")
    run("xdotool", "type", "--window", window, names)
    wait_for(lambda: text_of(edit) == names, "the typed names")
    do_action(wait_find(dialog, "push button", name="OK"))


def journey_adduser(journey):
    journey.start_server()
    app = journey.start_app()
    accessible, frame = main_window(journey, app)
    click_center(wait_find(frame, "page tab", name="Users"))
    wait_for(lambda: find(frame, "page tab list", name="Users"), "the Users tab")
    add_users(journey, accessible, frame, "list, ghost")
    user_list = wait_find(frame, "list")
    Atspi = atspi()

    def selected_rows():
        try:
            rows = [r for r in walk(user_list, showing_only=False) if r.get_role_name() == "list item"]
            return sorted(r.get_name() for r in rows if r.get_state_set().contains(Atspi.StateType.SELECTED))
        except Exception:
            # The list was rebuilt under the walk.
            return None
    wait_for(lambda: selected_rows() == ["Mailing List Manager (LIST)", "ghost"], "the added users selected")
    configuration = wait_for(lambda: "UserList" in server_configuration(journey) and server_configuration(journey),
                             "the server's user list")
    line = [l for l in configuration.splitlines() if "UserList" in l]
    if not line or "LIST" not in line[0] or "ghost" not in line[0]:
        raise Failure("UserList: %s" % line)

    add_users(journey, accessible, frame, "list")
    alert = wait_find(accessible, "alert", name="Could not add user")
    if not find(alert, "label", name="Could not add user list. User already exists."):
        raise Failure("the error box's text")
    box = wait_for(lambda: window_named("Could not add user"), "the error box's window")
    focus(box)
    run("xdotool", "key", "--window", box, "Return")
    wait_for(lambda: not window_named("Could not add user"), "the error box to close")


class FakeDesktopClient:
    """A desktop client's callback service: answers every call with Pong."""

    ANSWER = ('<?xml version="1.0" encoding="UTF-8"?>'
              '<SOAP-ENV:Envelope xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/" '
              'xmlns:GCVCC="http://www.velmora.com/QCClientSynchronize"><SOAP-ENV:Body>'
              '<GCVCC:PingResponse><outPong>eControl-Pong</outPong></GCVCC:PingResponse>'
              '</SOAP-ENV:Body></SOAP-ENV:Envelope>')

    def __init__(self):
        import http.server

        answer = self.ANSWER.encode()

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_POST(self):
                self.rfile.read(int(self.headers.get("Content-Length", "0")))
                self.send_response(200)
                self.send_header("Content-Type", "text/xml; charset=utf-8")
                self.send_header("Content-Length", str(len(answer)))
                self.end_headers()
                self.wfile.write(answer)

            def log_message(self, *args):
                pass

        self.server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
        self.server.timeout = 1
        self.port = self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def register(self, journey, user):
        info = ('<inInfo><mUserName>%s</mUserName><mMajorVersion>1</mMajorVersion>'
                '<mMinorVersion>2</mMinorVersion><mURL>http://127.0.0.1</mURL><mPort>%d</mPort>'
                '<mAdditionalClientInfo>Desk</mAdditionalClientInfo><mLanguageCode>enUS</mLanguageCode>'
                '</inInfo>' % (user, self.port))
        text = post(journey.sync_port, "http://www.velmora.com/QCSynchronize", "RegisterClient", info)
        if "<mBool>true</mBool>" not in text:
            raise Failure("RegisterClient answered: " + text)


def grab_colours(node):
    """The colours of the pixels that the accessible covers on the screen."""
    from Xlib import X, display
    Atspi = atspi()
    extents = Atspi.Component.get_extents(node, Atspi.CoordType.SCREEN)
    screen = display.Display()
    try:
        raw = screen.screen().root.get_image(extents.x, extents.y, extents.width, extents.height, X.ZPixmap,
                                             0xFFFFFFFF)
    finally:
        screen.close()
    data = raw.data
    return {(data[i + 2], data[i + 1], data[i]) for i in range(0, len(data), 4)}


USER_COLOUR = (48, 112, 196)
USER_GREY_COLOUR = (150, 150, 150)


def journey_monitor(journey):
    journey.start_server()
    desk = FakeDesktopClient()
    desk.register(journey, "walker")
    app = journey.start_app()
    accessible, frame = main_window(journey, app)
    click_center(wait_find(frame, "page tab", name="Monitor"))
    wait_for(lambda: find(frame, "page tab list", name="Monitor"), "the Monitor tab")
    Atspi = atspi()
    table = wait_find(frame, "table")

    def walker_row():
        for row in range(Atspi.Table.get_n_rows(table)):
            cell = Atspi.Table.get_accessible_at(table, row, 0)
            if cell is not None and cell.get_name() == "walker":
                return row
        return None
    row = wait_for(lambda: walker_row() is not None and walker_row() + 1, "the walker row") - 1
    cells = [Atspi.Table.get_accessible_at(table, row, column) for column in range(5)]
    if cells[2].get_name() != "no" or "127.0.0.1" not in cells[3].get_name():
        raise Failure("row: %s" % [c.get_name() for c in cells])
    run("xdotool", "mousemove", "1500", "1100")
    colours = wait_for(lambda: USER_GREY_COLOUR in grab_colours(cells[0]) and grab_colours(cells[0]),
                       "the grey user icon")
    if USER_COLOUR in colours:
        raise Failure("a known user's icon for walker")

    click_center(cells[1])
    wait_for(lambda: cells[1].get_state_set().contains(Atspi.StateType.SELECTED), "the selected row")
    before = {w[0] for w in mapped_windows()}
    run("xdotool", "click", "3")
    # The menu runs in a window of its own, which AT-SPI does not announce.
    wait_for(lambda: {w[0] for w in mapped_windows()} - before, "the context menu")
    run("xdotool", "key", "Down", "Return")
    # Only the Users tab lists users as list items (the Groups tab lists
    # groups, the Monitor tab is a table), and its page is not showing now.
    wait_for(lambda: find(frame, "list item", name="walker", showing_only=False), "walker in the Users tab")
    wait_for(lambda: "walker" in journey.soap("GetUserNames"), "walker on the server")
    run("xdotool", "keydown", "ctrl")
    click_center(cells[1])
    run("xdotool", "keyup", "ctrl")
    wait_for(lambda: not cells[1].get_state_set().contains(Atspi.StateType.SELECTED), "the unselected row")
    run("xdotool", "mousemove", "1500", "1100")
    wait_for(lambda: USER_COLOUR in grab_colours(cells[0]), "the known user's icon")


EDITOR_TITLE = "Group Management Editor - "
FOLDER_CHOOSER_TITLE = "Choose a folder to distribute"
INVALID_PATHS = "(Invalid path to presets)"
RED = (255, 0, 0)


def stored_groups(journey):
    """The server's groups by name, each the entries of its keys; None while
    the configuration file is missing or half written."""
    text = server_configuration(journey)
    if "#ENDCONFIG" not in text:
        return None
    groups = {}
    entries = None
    for line in text.splitlines():
        if line.startswith('"Group:'):
            entries = {}
        elif line == "#ENDDICT":
            if entries is not None:
                groups[(entries.get("GroupName") or [""])[0]] = entries
            entries = None
        elif entries is not None and line.startswith('"'):
            key, _, value = line[1:].partition('" ')
            # A list: "#BEGINTABLE\n\"entry\"\n...#ENDTABLE\n", escapes as written.
            entries[key] = re.findall(r'\\"(.*?)\\"\\n', value)
    return groups


def wait_stored(journey, check, what):
    seen = []

    def look():
        groups = stored_groups(journey)
        seen[:] = [groups]
        return groups if groups is not None and check(groups) else None
    try:
        return wait_for(look, what)
    except Failure:
        raise Failure("timed out waiting for %s; the server holds %s" % (what, seen[0] if seen else None))


def extents(node):
    Atspi = atspi()
    return Atspi.Component.get_extents(node, Atspi.CoordType.SCREEN)


def is_enabled(node):
    Atspi = atspi()
    return node.get_state_set().contains(Atspi.StateType.ENABLED)


def is_selected(node):
    Atspi = atspi()
    return node.get_state_set().contains(Atspi.StateType.SELECTED)


def icon_buttons(node, tip):
    """The buttons with this tool tip, top to bottom."""
    found = [b for b in walk(node) if b.get_role_name() == "push button" and b.get_description() == tip]
    return sorted(found, key=lambda b: (extents(b).y, extents(b).x))


def selected_rows(list_node):
    try:
        rows = [r for r in walk(list_node, showing_only=False) if r.get_role_name() == "list item"]
        return sorted(r.get_name() for r in rows if is_selected(r))
    except Exception:
        # The list was rebuilt under the walk.
        return None


def click_at(node, fraction):
    """A click at this fraction of the node's width: two clicks at one place
    in a row would make a double click, which edits a path in place."""
    box = extents(node)
    x, y = box.x + int(box.width * fraction), box.y + box.height // 2
    run("xdotool", "mousemove", str(x), str(y))
    wait_for(lambda: run("xdotool", "getmouselocation").stdout.startswith("x:%d y:%d" % (x, y)), "the pointer")
    run("xdotool", "click", "1")


def gone(accessible, role, name):
    return lambda: find(accessible, role, name=name) is None


def choose_folder(accessible, editor, folder):
    """Adds a folder through the editor's folder chooser, typed as a path."""
    click_center(wait_find(editor, "push button", description="Add Folder"))
    chooser = wait_find(accessible, "dialog", name=FOLDER_CHOOSER_TITLE)
    field = wait_find(chooser, "text", name="Directory:")
    click_center(field)
    window = wait_for(lambda: window_named(FOLDER_CHOOSER_TITLE), "the chooser's window")
    run("xdotool", "key", "--window", window, "ctrl+a")
    run("xdotool", "type", "--window", window, folder)
    wait_for(lambda: text_of(field) == folder, "the typed folder")
    do_action(wait_find(chooser, "push button", name="Choose"))
    wait_for(gone(accessible, "dialog", FOLDER_CHOOSER_TITLE), "the chooser to close")

    def added():
        # The list is rebuilt on an addition: rows are looked up afresh.
        row = find(editor, "list item", name=folder)
        return row is not None and is_selected(row)
    wait_for(added, "the chosen folder listed and selected")


def press_ok(accessible, editor, title):
    do_action(wait_find(editor, "push button", name="OK"))
    wait_for(gone(accessible, "dialog", title), "the editor to close")


def tick(box):
    click_center(box)
    wait_for(lambda: is_checked(box), "the ticked box " + box.get_name())


def journey_groups(journey):
    journey.start_server()
    answer = journey.soap("AddUser", "<inUserName>list</inUserName>")
    if "<mError/>" not in answer:
        raise Failure("AddUser answered: " + answer)
    # A kind the editor offers no box for.
    answer = journey.soap("AddGroup", "<inGroupInfo><mGroupName>Reports</mGroupName><mIncludeOption>0"
                          "</mIncludeOption><mRestrictedPresetTypes>PreflightReportTemplates"
                          "</mRestrictedPresetTypes></inGroupInfo>")
    if "<mError/>" not in answer:
        raise Failure("AddGroup answered: " + answer)
    folder = os.path.join(journey.folder, "presets-sales")
    extra = os.path.join(journey.folder, "presets-extra")
    os.makedirs(folder)
    os.makedirs(extra)
    app = journey.start_app()
    accessible, frame = main_window(journey, app)
    wait_for(lambda: find(frame, "page tab list", name="Groups"), "the Groups tab")
    group_list = wait_find(frame, "list")
    wait_find(group_list, "list item", name="Reports", showing_only=False)

    # A new group.
    click_center(wait_find(frame, "push button", description="Add"))
    editor = wait_find(accessible, "dialog", name=EDITOR_TITLE)
    Atspi = atspi()

    def name_field_of():
        fields = [f for f in walk(editor) if f.get_role_name() == "text" and
                  f.get_state_set().contains(Atspi.StateType.EDITABLE)]
        return fields[0] if fields else None
    name_field = wait_for(name_field_of, "the group name field")
    click_center(name_field)
    window = wait_for(lambda: window_named(EDITOR_TITLE), "the editor's window")
    run("xdotool", "type", "--window", window, "Sales")
    wait_for(lambda: text_of(name_field) == "Sales", "the typed name")
    kind = wait_find(editor, "combo box", name="Everybody")
    before = {w[0] for w in mapped_windows()}
    click_center(kind)
    wait_for(lambda: {w[0] for w in mapped_windows()} - before, "the include kinds")
    click_center(wait_find(editor, "list item", name="These Users and Groups"))
    wait_for(lambda: kind.get_name() == "These Users and Groups", "the chosen include kind")

    add_users = icon_buttons(editor, "Add Users")[0]
    wait_for(lambda: is_enabled(add_users), "the include list's Add Users")
    click_center(add_users)
    picker = wait_find(accessible, "dialog", name="Select users to include")

    def list_user():
        for row in walk(picker, showing_only=False):
            if row.get_role_name() == "list item" and ("(LIST)" in row.get_name() or
                                                       row.get_name().lower() == "list"):
                return row
        return None
    user = wait_for(list_user, "LIST in the picker")
    user_name = user.get_name()
    click_center(user)
    wait_for(lambda: is_selected(user), "the picked user")
    do_action(wait_find(picker, "push button", name="OK"))
    wait_for(gone(accessible, "dialog", "Select users to include"), "the picker to close")
    wait_find(editor, "list item", name=user_name)

    choose_folder(accessible, editor, folder)
    tick(wait_find(editor, "check box", name="Action Lists"))
    press_ok(accessible, editor, EDITOR_TITLE)
    wait_for(lambda: selected_rows(group_list) == ["Sales"], "Sales selected")
    wait_stored(journey, lambda g: "Sales" in g and "LIST" in g["Sales"].get("IncludeUsers", []) and
                folder in g["Sales"].get("PresetPaths", []) and
                "ActionLists" in g["Sales"].get("PresetTypes", []), "Sales on the server")

    # A copy, with a folder that goes away while its editor is open.
    click_center(wait_find(frame, "push button", description="Duplicate"))
    wait_for(lambda: selected_rows(group_list) == ["Sales (2)"], "the copy selected")
    copy_title = EDITOR_TITLE + "Sales (2)"
    click_center(wait_find(frame, "push button", description="Edit"))
    editor = wait_find(accessible, "dialog", name=copy_title)
    wait_find(editor, "list item", name=folder)
    choose_folder(accessible, editor, extra)
    os.rmdir(extra)
    check = wait_find(editor, "push button", description="Check if paths are valid")
    click_center(check)
    wait_find(editor, "label", name=INVALID_PATHS)
    kept_row = wait_find(editor, "list item", name=folder)
    extra_row = wait_find(editor, "list item", name=extra)
    # A selected row draws in highlight colours, the current one on a light
    # ground: the folder that exists takes both, then gives up the selection.
    click_at(kept_row, 0.25)
    wait_for(lambda: is_selected(kept_row) and not is_selected(extra_row), "the kept folder selected")
    run("xdotool", "keydown", "ctrl")
    click_at(kept_row, 0.75)
    run("xdotool", "keyup", "ctrl")
    wait_for(lambda: not is_selected(kept_row), "no folder selected")
    run("xdotool", "mousemove", "1590", "1190")
    wait_for(lambda: RED in grab_colours(extra_row), "the missing folder in red")
    if RED in grab_colours(kept_row):
        raise Failure("red in the row of the folder that exists")
    click_center(extra_row)
    wait_for(lambda: is_selected(extra_row), "the missing folder selected")
    remove = [b for b in icon_buttons(editor, "Remove") if extents(b).y == extents(check).y]
    if len(remove) != 1:
        raise Failure("the path list's Remove button: %d found" % len(remove))
    click_center(remove[0])
    wait_for(gone(editor, "list item", extra), "the missing folder to go")
    wait_for(gone(editor, "label", INVALID_PATHS), "the invalid paths label to clear")
    press_ok(accessible, editor, copy_title)
    wait_stored(journey, lambda g: "Sales (2)" in g and g["Sales (2)"].get("PresetPaths") == [folder],
                "Sales (2) on the server")

    # Removing the copy while its editor is open asks first.
    wait_for(lambda: selected_rows(group_list) == ["Sales (2)"], "the copy selected")
    click_center(wait_find(frame, "push button", description="Edit"))
    wait_find(accessible, "dialog", name=copy_title)
    click_center(wait_find(frame, "push button", description="Remove"))
    question = wait_find(accessible, "alert", name="Attempting to remove groups open for edit")
    do_action(wait_find(question, "push button", name="Yes"))
    wait_for(gone(accessible, "dialog", copy_title), "the copy's editor to close")
    wait_for(lambda: find(group_list, "list item", name="Sales (2)", showing_only=False) is None,
             "the copy to leave the list")
    wait_stored(journey, lambda g: "Sales (2)" not in g and "Sales" in g, "the copy to leave the server")

    # A kind without a box survives an OK.
    click_center(wait_find(group_list, "list item", name="Reports", showing_only=False))
    wait_for(lambda: selected_rows(group_list) == ["Reports"], "Reports selected")
    click_center(wait_find(frame, "push button", description="Edit"))
    reports_title = EDITOR_TITLE + "Reports"
    editor = wait_find(accessible, "dialog", name=reports_title)
    boxes = [b for b in walk(editor) if b.get_role_name() == "check box"]
    if len(boxes) != 11 or any(is_checked(b) for b in boxes):
        raise Failure("preset boxes: %s" % [(b.get_name(), is_checked(b)) for b in boxes])
    tick(wait_find(editor, "check box", name="Workspaces"))
    press_ok(accessible, editor, reports_title)
    wait_stored(journey, lambda g: sorted(g.get("Reports", {}).get("PresetTypes", [])) ==
                ["PreflightReportTemplates", "Workspaces"], "Reports' kinds on the server")


JOURNEYS = {"monitor": journey_monitor, "adduser": journey_adduser, "start": journey_start, "noserver": journey_noserver, "single": journey_single,
            "preferences": journey_preferences, "groups": journey_groups}


def display_ready():
    from Xlib import display, error
    try:
        display.Display().close()
        return True
    except (error.DisplayError, OSError):
        return False


def inner(argv):
    name, server_program, app_program = argv
    journey = Journey(server_program, app_program)
    try:
        # On a loaded machine the X server may still be starting.
        wait_for(display_ready, "the X server")
        JOURNEYS[name](journey)
    except Failure as failure:
        print("FAILED: %s" % failure)
        for child in journey.children:
            if hasattr(child, "output"):
                print("--- program output ---\n" + child.output.get()[-4000:])
        return 1
    finally:
        journey.finish()
    print("passed: " + name)
    return 0


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1] == "--inner":
        sys.exit(inner(sys.argv[2:]))
    if len(sys.argv) > 1 and sys.argv[1] == "--display":
        sys.exit(with_display(sys.argv[2:]))
    sys.exit(outer(sys.argv[1:]))
