"""What the Python drivers of the built application share: a private home
whose device settings open the JACK server of the running test servers,
starting and ending the app there, finding its windows on the X display by
their owner's process id, and waiting without timing anything.

Used by the application tests in tests/app and the CPU benchmark in
bench/app; both run on the Xvfb display and JACK server that scripts/test or
scripts/bench start."""

import contextlib
import ctypes
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from Xlib import X, XK, display, protocol
from Xlib.ext import xtest

APP_TITLE = "KVL Tamberlo"
JACK_CLIENT = "Tamberlo"


_LIBC = ctypes.CDLL(None, use_errno=True)
_PR_SET_PDEATHSIG = 1


def _end_with_parent():
    # In the child before its program runs: the kernel kills it when the test
    # that started it dies, however that dies. A test runner's time-out kills
    # only the process it started, and an app left behind keeps its client on
    # the shared JACK server, failing the device tests after it.
    _LIBC.prctl(_PR_SET_PDEATHSIG, signal.SIGKILL)


def start(args, **kwargs):
    """subprocess.Popen for every program a test or benchmark starts: the
    program never outlives the process that started it."""
    return subprocess.Popen(args, preexec_fn=_end_with_parent, **kwargs)


def fail(message):
    print("FAIL: " + message, flush=True)
    sys.exit(1)


def require_test_servers(runner):
    """Ends with a failure unless the display and JACK server of `runner`
    (the script that starts them) are there."""
    if "DISPLAY" not in os.environ or "JACK_DEFAULT_SERVER" not in os.environ:
        fail("run through %s, which starts Xvfb and a JACK server" % runner)


def wait_for(predicate, seconds, every=0.2):
    """The predicate's first true value, polled every `every` seconds; None
    when `seconds` pass without one."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(every)
    return None


def config_folder(home):
    return os.path.join(home, ".config", "KVL", "Tamberlo")


def write_device_settings(home):
    """The app's device settings in `home`: the JACK server's system ports at
    48 kHz, 256 samples."""
    folder = config_folder(home)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "audio_device_settings.xml"), "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n'
                '<DEVICESETUP deviceType="JACK" audioOutputDeviceName="system"'
                ' audioInputDeviceName="system" audioDeviceRate="48000"'
                ' audioDeviceBufferSize="256"/>\n')


def use_library(home):
    """Points the app living in `home` at a fresh library folder there, which
    it returns."""
    library = os.path.join(home, "Reels")
    os.makedirs(library)
    with open(os.path.join(config_folder(home), "library_path.txt"), "w") as f:
        f.write(library)
    return library


def bind_direct_monitor_to_m(home):
    """Binds M to Direct Monitor for the app living in `home`: a change the
    reel keeps, made with one key."""
    with open(os.path.join(config_folder(home), "shortcuts.xml"), "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\r\n\r\n<SHORTCUTS>\r\n'
                '  <BINDING action="Direct Monitor" code="77" mods="0"/>\r\n'
                '</SHORTCUTS>\r\n')


def copy_reel(library, source, name, target_folder=None):
    """A copy of a library reel under another name, as DUPLICATE makes it, in
    the library or in `target_folder`; its folder."""
    target = os.path.join(target_folder or library, name)
    shutil.copytree(os.path.join(library, source), target)
    os.rename(os.path.join(target, source + ".reel"), os.path.join(target, name + ".reel"))
    return target


def first_start_done(library, seconds=180):
    """Whether the app's first start in `library` has done its work within
    `seconds`: its last step installs the demo reel, and a click that comes
    while it is still busy may go unheard."""
    return wait_for(lambda: os.path.exists(os.path.join(library, "Demo", ".installed_ok")),
                    seconds)


def hand_over_demo(app, env, library):
    """Waits for the running app's first start to install the demo reel, then
    hands the reel over as a second start would, and returns its folder. The
    demo comes without a pointer file (its first save writes one): this writes
    the one a save would. The running app answers also while it is busy, so a
    refused hand-over is a failure."""
    demo = os.path.join(library, "Demo")
    if not first_start_done(library):
        fail("the first start did not install the demo reel")
    pointer = os.path.join(demo, "Demo.reel")
    with open(pointer, "w") as f:
        f.write("KVL Tamberlo Session Pointer\r\n")
    status = subprocess.run([app, pointer], env=env, timeout=60).returncode
    if status != 0:
        fail("the second start did not hand the reel over (status %d)" % status)
    return demo


def wait_for_reel_title(dpy, pid, reel, seconds):
    """Waits until the app's main window names `reel` in its title, which the
    app sets once the reel's load has been applied (the menu bar follows the
    machine's reel); the window, or None when `seconds` pass first."""
    return wait_for(lambda: find_window(dpy, "%s - %s" % (APP_TITLE, reel), pid, prefix=True),
                    seconds)


def environment(home):
    """The environment of an app living in `home`, with its own runtime folder
    so that it never meets another run's instance."""
    runtime = os.path.join(home, "run")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    return dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                XDG_RUNTIME_DIR=runtime)


def end_process(process, seconds=30):
    """Asks a still running app to end, and kills it when it does not."""
    if process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(timeout=seconds)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def window_title(dpy, window):
    # The framework writes WM_NAME as UTF8_STRING, which get_wm_name() skips.
    prop = window.get_full_property(dpy.intern_atom("WM_NAME"), X.AnyPropertyType)
    if prop is None:
        return None
    value = prop.value
    return value.decode("utf-8", "replace") if isinstance(value, bytes) else value


def window_pid(dpy, window):
    prop = window.get_full_property(dpy.intern_atom("_NET_WM_PID"), X.AnyPropertyType)
    return prop.value[0] if prop is not None and len(prop.value) else None


def find_window(dpy, title, pid=None, prefix=False):
    """The viewable window of that title (with `prefix`, whose title starts
    with it); with `pid`, only one of that process (the GUI tests may show
    windows of the same title on the display)."""
    pending = [dpy.screen().root]
    while pending:
        window = pending.pop()
        try:
            name = window_title(dpy, window)
            named = name is not None and (name.startswith(title) if prefix else name == title)
            attributes = window.get_attributes()
            owner = window_pid(dpy, window) if pid is not None and named else None
        except Exception:
            continue
        if named and attributes.map_state == X.IsViewable and (pid is None or owner == pid):
            return window
        try:
            pending.extend(window.query_tree().children)
        except Exception:
            pass
    return None


def close_window(dpy, window):
    """Closes a window the way a window manager does (WM_DELETE_WINDOW). The
    framework only honours it when the atoms already existed when the window
    was made: intern them before starting the app (`intern_close_atoms`)."""
    wm_protocols, wm_delete = intern_close_atoms(dpy)
    event = protocol.event.ClientMessage(window=window, client_type=wm_protocols,
                                         data=(32, [wm_delete, X.CurrentTime, 0, 0, 0]))
    window.send_event(event)
    dpy.flush()


def close_window_until_gone(dpy, title, pid, seconds):
    """Closes the window of that title and process, and closes it again every
    two seconds while it stays: a close that reaches a window in the moment it
    maps can go unheard. True once no such window is left."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        window = find_window(dpy, title, pid)
        if window is None:
            return True
        close_window(dpy, window)
        wait_for(lambda: find_window(dpy, title, pid) is None, min(2.0, max(0.1, deadline - time.monotonic())))
    return find_window(dpy, title, pid) is None


def intern_close_atoms(dpy):
    atoms = dpy.intern_atom("WM_PROTOCOLS"), dpy.intern_atom("WM_DELETE_WINDOW")
    dpy.sync()
    return atoms


def type_key(dpy, keysym_name, modifiers=()):
    """A key (an X keysym name) typed through XTEST, with `modifiers` held."""
    codes = [dpy.keysym_to_keycode(XK.string_to_keysym(m)) for m in modifiers]
    key = dpy.keysym_to_keycode(XK.string_to_keysym(keysym_name))
    for code in codes:
        xtest.fake_input(dpy, X.KeyPress, code)
    xtest.fake_input(dpy, X.KeyPress, key)
    xtest.fake_input(dpy, X.KeyRelease, key)
    for code in reversed(codes):
        xtest.fake_input(dpy, X.KeyRelease, code)
    dpy.sync()


def private_display(size="1920x1080"):
    """An Xvfb display of this test's own, `size` pixels ("WIDTHxHEIGHT"):
    XTEST keys go where the input focus is, and the GUI tests running beside
    it on the shared display take it."""
    read_end, write_end = os.pipe()
    server = start(["Xvfb", "-displayfd", str(write_end), "-noreset", "-nolisten", "tcp",
                    "-screen", "0", size + "x24"], pass_fds=(write_end,),
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as f:
        number = f.readline().strip()
    if not number:
        server.kill()
        fail("Xvfb did not start")
    return server, ":" + number


def on_private_display(run):
    """Calls `run(dpy)` with a connection to a private_display, which is the
    DISPLAY of everything started meanwhile, and ends that display after."""
    xvfb, name = private_display()
    os.environ["DISPLAY"] = name
    try:
        run(display.Display(name))
    finally:
        xvfb.terminate()
        xvfb.wait()


def move_pointer(dpy, x, y):
    """The pointer moved to (x, y) of the screen through XTEST."""
    xtest.fake_input(dpy, X.MotionNotify, x=x, y=y)
    dpy.sync()


def click(dpy, x, y, hold=0.0):
    """A left click at (x, y) of the screen through XTEST, the button held
    down for `hold` seconds. A popup menu reads the button by polling it and
    takes no click in its first quarter second: for its items, wait that long
    after it opens and hold the button."""
    move_pointer(dpy, x, y)
    time.sleep(0.1)
    xtest.fake_input(dpy, X.ButtonPress, 1)
    dpy.sync()
    if hold > 0:
        time.sleep(hold)
    xtest.fake_input(dpy, X.ButtonRelease, 1)
    dpy.sync()


def screen_pixels(dpy, x, y, width, height):
    """The screen's pixels in that rectangle as raw bytes, four to a pixel
    (blue, green, red, pad on the 24-bit displays the tests use)."""
    return dpy.screen().root.get_image(x, y, width, height, X.ZPixmap, 0xffffffff).data


def screen_colour(dpy, x, y):
    """The (red, green, blue) of the screen's pixel at (x, y)."""
    blue, green, red = screen_pixels(dpy, x, y, 1, 1)[:3]
    return red, green, blue


def is_plain(dpy, x, y, width, height):
    """Whether every pixel of that rectangle has one colour (nothing drawn on
    a ground)."""
    data = screen_pixels(dpy, x, y, width, height)
    first = data[:3]
    return all(data[i:i + 3] == first for i in range(0, len(data), 4))


def window_origin(dpy, window):
    """Where the window's top left corner is on the screen."""
    where = window.translate_coords(dpy.screen().root, 0, 0)
    return -where.x, -where.y


def jack_ports():
    result = subprocess.run(["jack_lsp"], capture_output=True, text=True, timeout=10)
    return result.stdout.split("\n")


def processes_running(executable):
    """The ids of the processes running that program."""
    target = os.path.realpath(executable)
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            if os.path.realpath(os.readlink("/proc/%s/exe" % entry)) == target:
                found.append(int(entry))
        except OSError:
            pass
    return found


# Our remote-control message: F0 7D 'K' 'V' 'L' command F7.
PLAY, STOP = 1, 2


class Remote:
    """A JACK MIDI output connected to the application's MIDI input; with
    `listen`, also an input wired to the app's first output, whose loudest
    sample it keeps in `peak`."""

    def __init__(self, name, listen=False):
        import jack  # only the tests that drive the app through JACK need it
        self.jack = jack
        self.client = jack.Client(name, no_start_server=True)
        self.port = self.client.midi_outports.register("out")
        self.listen = self.client.inports.register("listen") if listen else None
        self.pending = []
        self.peak = 0.0
        self.client.set_process_callback(self.process)
        self.client.activate()

    def process(self, frames):
        self.port.clear_buffer()
        while self.pending:
            self.port.write_midi_event(0, self.pending.pop(0))
        if self.listen is not None:
            # The raw buffer, read without numpy.
            block = memoryview(self.listen.get_buffer()).cast("f")
            self.peak = max(self.peak, max((abs(x) for x in block), default=0.0))

    def connect(self):
        inputs = [p.name for p in self.client.get_ports(JACK_CLIENT, is_midi=True, is_input=True)]
        if not inputs:
            return False
        wires = [(self.port.name, inputs[0])]
        if self.listen is not None:
            outputs = [p.name for p in
                       self.client.get_ports(JACK_CLIENT, is_audio=True, is_output=True)]
            if not outputs:
                return False
            wires.append((outputs[0], self.listen.name))
        for source, target in wires:
            connected = [p.name for p in self.client.get_all_connections(source)]
            if target not in connected:
                try:
                    self.client.connect(source, target)
                except self.jack.JackError as error:
                    print("waiting for the app's ports: %s" % error, flush=True)
                    return False
        return True

    def send(self, command):
        self.pending.append(bytes([0xF0, 0x7D, ord("K"), ord("V"), ord("L"), command, 0xF7]))
        time.sleep(0.2)

    def close(self):
        self.client.deactivate()
        self.client.close()


@contextlib.contextmanager
def running_demo(app, remote_name, listen=False):
    """The app started in a private home, the demo reel handed over and
    loaded, and a Remote on its MIDI input: yields (process, remote). Ends the
    app and closes the remote on the way out."""
    with tempfile.TemporaryDirectory() as home:
        write_device_settings(home)
        library = use_library(home)
        env = environment(home)
        process = start([app], env=env)
        remote = None
        try:
            hand_over_demo(app, env, library)
            remote = Remote(remote_name, listen=listen)
            if not wait_for(remote.connect, 60):
                fail("the application has no JACK MIDI input")
            # The hand-over loads the reel half a second later, on a busy
            # machine after some seconds: the title tells when it is on.
            dpy = display.Display()
            if wait_for_reel_title(dpy, process.pid, "Demo", 180) is None:
                fail("the handed demo reel did not load (the window's title never named it)")
            dpy.close()
            yield process, remote
        finally:
            if remote is not None:
                remote.close()
            end_process(process)
