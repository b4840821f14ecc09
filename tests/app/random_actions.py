#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Drives the built program with seeded random actions, as a person in a hurry
would: about twenty a second, clicks, keys and typing on the controls, mode
changes, tone, recording, playback, file playback and volume, the "测量" tab and
the tool windows it opens (their controls, their plots' cursors, their
exports into a scratch folder), answering or closing whatever box or file
dialog comes up. Throughout, the main window must
answer a ping within a second and the sanitizers must stay silent; at the end
the program must close on a close request with code 0 within a few seconds.

    random_actions.py PROGRAM SECONDS

SOUNDLAB_RANDOM_SEED sets the seed (printed at the start, for a replay),
SOUNDLAB_RANDOM_SECONDS the duration over the argument and
SOUNDLAB_RANDOM_ANSWER_LIMIT the time the window has to answer (1 s). Run by
random_actions.sh inside a private session bus with the accessibility bus, a
virtual display and a private sound server. Exits non-zero on the first fault.
"""
import collections
import faulthandler
import json
import os
import random
import re
import select
import signal
import struct
import subprocess
import sys
import threading
import time

import pyatspi
from Xlib import X, XK, display, protocol
from Xlib.ext import xtest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from ui_action import program_app  # noqa: E402

TITLE = "Morvel"

# The controls acted on, found on the accessibility bus by role and name
# (None: any name, for controls named after what they show). A control is
# only acted on while it shows. "what" says how a person works it:
#   press   a button: clicked, or pressed through the accessibility layer
#   toggle  a check box or radio button: clicked
#   text    an edit: clicked into and typed at
#   range   a scroll bar or slider: clicked, dragged, wheeled, keyed, set
#   combo   a drop-down list: keyed, wheeled, or opened and picked from
#   tab     a tab of the tab control: clicked
# The weight is how often it is picked among the showing controls; required
# controls must be found at the start. New controls go into this list.
CONTROLS = [
    # (role, names, what, weight, required)
    ("push button", ("开始模拟", "关闭模拟"), "press", 6, True),
    ("push button", ("播放指定文件", "停止播放文件"), "press", 4, True),
    ("push button", ("播放",), "press", 4, True),
    ("push button", ("停止",), "press", 3, True),
    ("check box", ("录音",), "toggle", 4, True),
    ("check box", ("录音显示",), "toggle", 2, True),
    ("check box", ("播放显示",), "toggle", 2, True),
    ("text", ("模拟频率：",), "text", 5, True),
    ("scroll bar", ("模拟频率：",), "range", 4, True),
    ("slider", ("音量控制",), "range", 4, True),
    ("combo box", None, "combo", 5, True),
    ("page tab", ("行为控制",), "tab", 1, True),
    ("page tab", ("测量",), "tab", 2, False),
    # The tab "测量": its test tone, calibration, input choice, export,
    # spectrum and frequency response windows.
    ("push button", ("开始测试音", "停止测试音"), "press", 3, False),
    ("text", ("测试音频率 (Hz)", "测试音电平 (dBFS)"), "text", 3, False),
    ("push button", ("校准…", "输入…"), "press", 1, False),
    ("push button", ("导出…",), "press", 1, False),
    ("push button", ("示波器…",), "press", 1, False),
    ("push button", ("频谱…",), "press", 1, False),
    ("push button", ("频率响应…",), "press", 1, False),
    ("push button", ("记录…", "互调…", "失真扫描…", "信号发生器…", "阻抗…"), "press", 1, False),
    # The tool windows' own controls (their drop-down lists are the combo
    # boxes above): the scope's run button, trigger level, position, offsets,
    # channels and XY; the spectrum's peak hold, axis, top, range and
    # waterfall; the response's sweep, level, reference, phase and
    # distortion; and every window's export.
    ("push button", ("停止", "运行", "测量", "设为参考", "清除参考", "开始"), "press", 2, False),
    ("push button", ("浏览…",), "press", 1, False),
    ("push button", ("CSV…", "PNG…", "WAV…"), "press", 1, False),
    ("check box", ("左", "右", "XY", "峰值保持", "对数频率", "瀑布图", "相位", "失真"), "toggle", 2, False),
    ("text", ("电平", "位置 %", "偏移", "顶部", "范围"), "text", 2, False),
]

# The tool windows, by title: acted on through their controls and their
# plots, and now and then closed, not answered as boxes are.
TOOL_WINDOWS = {"示波器", "频谱", "频率响应", "记录", "互调", "失真扫描", "信号发生器", "阻抗"}

# What the file dialog is answered with: the raw PCM file the test makes, the
# scratch file the program may be writing, a pipe, a folder, a missing file.
# An export goes into the scratch folder "export" (or a folder that is not
# there).
FILE_ANSWERS = [("tone.pcm", 6), ("temp.wav", 2), ("pipe", 1), ("folder", 1), ("missing.pcm", 1),
                ("export/out.csv", 2), ("export/out.png", 1), ("export/out.wav", 1), ("export/none/out.csv", 1)]

# Keys a hurried person hits, sent to whatever has the focus.
KEYS = ["Left", "Right", "Up", "Down", "Prior", "Next", "Home", "End", "Tab", "shift+Tab", "space", "Return",
        "Escape", "BackSpace", "Delete", "ctrl+a", "ctrl+z", "alt+a", "F1", "Menu"] + list("0123456789")

# Texts typed into edits: numbers in and out of range, and some that are none.
TYPED = ["1", "10", "440", "1000", "2300", "9999", "24000", "23999", "0", "24001", "99999", "-5", "", "abc",
         " 12", "1e3", "4294967296", "007"]
# Typed through the keyboard mapping of xdotool, for what the keymap lacks.
UNICODE_TYPED = ["１０００", "一千", "½", "٣"]

SANITIZER_MARKS = ["ERROR: AddressSanitizer", "runtime error:", "WARNING: ThreadSanitizer", "LeakSanitizer"]

# Keys that end the program when its main window has them (Esc, and Enter
# where it reaches the dialog itself).
CLOSING_KEYS = {"Escape", "Return", "KP_Enter"}

# The main window must answer a ping within this, in seconds
# (SOUNDLAB_RANDOM_ANSWER_LIMIT sets another).
ANSWER_LIMIT = float(os.environ.get("SOUNDLAB_RANDOM_ANSWER_LIMIT") or 1.0)
CLOSE_LIMIT = 5.0  # and end this soon after the close request, in seconds


class Fault(Exception):
    pass


def weighted(rng, items):
    total = sum(w for _, w in items)
    r = rng.uniform(0, total)
    for item, w in items:
        r -= w
        if r <= 0:
            return item
    return items[-1][0]


class Pinger:
    """Sends _NET_WM_PING to the main window, as a window manager does to see
    whether a program hangs, and waits for the answer on the root window. The
    program answers from the thread that runs its event loop, so a late
    answer means a stuck user interface. It runs as a process of its own
    (random_actions.py --ping), so that nothing the driver waits on delays it;
    it prints one JSON line per ping, and a report when an answer is late."""

    def __init__(self, window_id, limit, pid):
        self.d = display.Display()
        self.root = self.d.screen().root
        self.window = self.d.create_resource_object("window", window_id)
        self.limit = limit
        self.pid = pid
        self.wm_protocols = self.d.intern_atom("WM_PROTOCOLS")
        self.ping = self.d.intern_atom("_NET_WM_PING")
        # Qt answers to the root with the structure-notify mask.
        self.root.change_attributes(event_mask=X.StructureNotifyMask)
        self.d.sync()

    def stall_report(self):
        report = []
        try:
            subprocess.run(["xdpyinfo"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=2, check=True)
            report.append("the X server answers")
        except (subprocess.SubprocessError, OSError):
            report.append("the X server does not answer within 2 s")
        try:
            xvfb = int(os.environ.get("XVFB_PID", "0"))
            before = cpu_seconds(self.pid), cpu_seconds(xvfb) if xvfb else 0
            time.sleep(0.5)
            report.append(f"the program used {(cpu_seconds(self.pid) - before[0]) / 0.5 * 100:.0f} % of a "
                          f"processor, the X server {(cpu_seconds(xvfb) - before[1]) / 0.5 * 100 if xvfb else -1:.0f} %")
        except (OSError, ValueError, IndexError):
            pass
        # The driver's own stack, on its standard error (see main).
        os.kill(os.getppid(), signal.SIGUSR1)
        began = time.monotonic()
        stacks = subprocess.run(
            ["timeout", "30", "gdb", "-p", str(self.pid), "-batch", "-ex", "thread apply all bt 30", "-ex",
             "thread apply 1 bt"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout
        self.held = time.monotonic() - began
        top, _, whole = stacks.partition("\nThread 1 (")
        # The user-interface thread's nested loops and handlers, outermost last.
        nesting = [line for line in whole.splitlines() if re.search(
            r"exec|RunModalLoop|DoModal|PumpMessages|dispatch|MessageBox|::On[A-Z]|sendEvent|activated", line)]
        report.append("its threads:\n" + top + "\nThread 1 (" + whole.split("\n#30 ")[0] +
                      "\nthe user-interface thread's loops and handlers:\n" + "\n".join(nesting))
        return "\n".join(report)

    def answered(self, token):
        # A round trip to the X server (never to the program) reads all it
        # has sent: waiting for the socket alone can leave a read answer
        # unparsed in the display connection's buffer.
        self.d.get_input_focus()
        while self.d.pending_events():
            e = self.d.next_event()
            if e.type == X.ClientMessage and e.client_type == self.wm_protocols and e.data[1][3] == token:
                return True
        return False

    def run(self):
        token = 0
        while True:
            token = (token + 1) & 0x7FFFFFFF
            ev = protocol.event.ClientMessage(window=self.window, client_type=self.wm_protocols,
                                              data=(32, [self.ping, X.CurrentTime, self.window.id, token, 0]))
            self.window.send_event(ev, event_mask=X.NoEventMask)
            self.d.flush()
            sent = time.monotonic()
            ok = False
            report = None
            held = 0.0  # how long the report's debugger held the program, in seconds
            # Past the limit, where the program is; then the wait goes on a
            # while, to tell a slow answer from none.
            while not ok:
                if report is None and time.monotonic() - sent > self.limit:
                    report = self.stall_report()
                    held = self.held
                left = sent + self.limit + held + 10.0 - time.monotonic()
                if left <= 0:
                    break
                select.select([self.d.fileno()], [], [], min(left, 0.02))
                ok = self.answered(token)
            took = time.monotonic() - sent - held
            late = not ok or took > self.limit
            print(json.dumps({"took": took if ok else None, "late": late, "held": held, "report": report}), flush=True)
            if late or select.select([sys.stdin], [], [], 0.2)[0]:
                # The driver closes the pipe to stop this, but a report is
                # finished first.
                return


class PingWatch(threading.Thread):
    """The driver's side of the pinger process: the slowest answer, and the
    fault once one is late."""

    def __init__(self, window_id, limit, pid, epoch):
        super().__init__(daemon=True)
        self.limit = limit
        self.epoch = epoch
        self.proc = subprocess.Popen([sys.executable, os.path.abspath(__file__), "--ping", str(window_id),
                                      str(limit), str(pid)], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.fault = None
        self.report = None
        self.count = 0
        self.slowest = 0.0

    def run(self):
        for line in self.proc.stdout:
            r = json.loads(line)
            if r["late"]:
                self.report = r["report"]
                when = f"{time.monotonic() - self.epoch:.1f} s into the run"
                held = f", not counting {r['held']:.1f} s that the debugger held it" if r["report"] else ""
                if r["took"] is None:
                    self.fault = f"the main window did not answer a ping within {self.limit:.1f} s, nor in 10 s more ({when})"
                else:
                    self.fault = (f"the main window did not answer a ping within {self.limit:.1f} s: it answered "
                                  f"after {r['took']:.2f} s{held} ({when})")
                return
            self.count += 1
            self.slowest = max(self.slowest, r["took"])

    def stop(self):
        """Stops the pinger once a report it is making is done."""
        self.proc.stdin.close()
        try:
            self.proc.wait(60)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.join(5)


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


class Driver:
    def __init__(self, program, seconds, seed):
        self.program = program
        self.seconds = seconds
        self.rng = random.Random(seed)
        self.trace = collections.deque(maxlen=40)
        self.counts = collections.Counter()
        self.d = display.Display()
        # Errors of requests on windows that went away meanwhile.
        self.d.set_error_handler(lambda *args: None)
        self.root = self.d.screen().root
        self.wm_protocols = self.d.intern_atom("WM_PROTOCOLS")
        self.wm_delete = self.d.intern_atom("WM_DELETE_WINDOW")
        self.net_wm_pid = self.d.intern_atom("_NET_WM_PID")
        self.net_wm_window_type = self.d.intern_atom("_NET_WM_WINDOW_TYPE")
        self.tooltip = self.d.intern_atom("_NET_WM_WINDOW_TYPE_TOOLTIP")
        self.net_wm_name = self.d.intern_atom("_NET_WM_NAME")
        self.log_pos = 0
        self.last_closing_key = -100.0
        self.runs = 0
        self.controls = []
        self.tool_controls = set()
        self.file_dialogs = {}
        self.proc = None
        self.pinger = None
        self.ping_report = None
        self.main = None

    # --- the program and its windows -----------------------------------------

    def note(self, what):
        self.trace.append(f"{time.monotonic() - self.started:7.2f} {what}")

    def check_log(self):
        # Read from a little before the last end, for a mark cut in two.
        with open("program.log", "rb") as f:
            f.seek(max(0, self.log_pos - 100))
            text = f.read().decode("utf-8", "replace")
            self.log_pos = f.tell()
        for mark in SANITIZER_MARKS:
            if mark in text:
                # The sanitizer ends the program once its report is written
                # (symbolizing takes a while): the whole report goes to the
                # log, not one cut short by a debugger attaching.
                try:
                    self.proc.wait(timeout=60)
                except subprocess.TimeoutExpired:
                    pass
                raise Fault(f'the sanitizers reported "{mark}"')

    def ended_on_key(self):
        """Whether the program has ended as a key sent just before asked."""
        if self.proc.poll() is None:
            return False
        if self.proc.returncode != 0 or time.monotonic() - self.last_closing_key > 10.0:
            return False
        self.check_log()
        return True

    def check_alive(self):
        if self.proc.poll() is not None:
            self.check_log()
            raise Fault(f"the program ended by itself with code {self.proc.returncode}")
        if self.pinger is not None and self.pinger.fault:
            self.ping_report = self.pinger.report
            raise Fault(self.pinger.fault)

    def top_windows(self):
        """(window, override_redirect) of each shown top-level window of the
        program, the main window left out, bottom to top."""
        found = []
        try:
            children = self.root.query_tree().children
        except Exception:
            return found
        for w in children:
            if w.id == self.main.id:
                continue
            try:
                attrs = w.get_attributes()
                if attrs.map_state != X.IsViewable:
                    continue
                kind = w.get_full_property(self.net_wm_window_type, X.AnyPropertyType)
                if kind is not None and self.tooltip in kind.value:
                    continue  # goes by itself
                pid = w.get_full_property(self.net_wm_pid, X.AnyPropertyType)
                if pid is None and attrs.override_redirect:
                    # Qt's menus and drop-down lists carry no pid: the
                    # program's own if they show over the main window.
                    found.append((w, True))
                elif pid is not None and pid.value[0] == self.proc.pid:
                    found.append((w, bool(attrs.override_redirect)))
            except Exception:
                pass
        return found

    def close_request(self, w):
        ev = protocol.event.ClientMessage(window=w, client_type=self.wm_protocols,
                                          data=(32, [self.wm_delete, X.CurrentTime, 0, 0, 0]))
        w.send_event(ev, event_mask=X.NoEventMask)
        self.d.sync()

    # --- input through the X server --------------------------------------------

    def main_has_focus(self):
        """Whether keys now go to the main window: it has the focus, or the
        focus is the root and no box shows."""
        try:
            focus = self.d.get_input_focus().focus
        except Exception:
            return False
        if focus in (X.PointerRoot, X.NONE) or focus == self.root:
            return True
        return getattr(focus, "id", focus) == self.main.id

    def key(self, combo, guarded=True):
        if combo in CLOSING_KEYS:
            if guarded and self.main_has_focus() and self.rng.random() < 0.9:
                # In the main window the key ends the program, as it should;
                # now and then it does, and the program is started again.
                combo = self.rng.choice(["Up", "Down", "Tab"])
            else:
                self.last_closing_key = time.monotonic()
        parts = combo.split("+")
        codes = []
        for p in parts:
            name = {"ctrl": "Control_L", "shift": "Shift_L", "alt": "Alt_L"}.get(p, p)
            code = self.d.keysym_to_keycode(XK.string_to_keysym(name))
            if code:
                codes.append(code)
        for c in codes:
            xtest.fake_input(self.d, X.KeyPress, c)
        for c in reversed(codes):
            xtest.fake_input(self.d, X.KeyRelease, c)
        self.d.sync()

    def type_ascii(self, text):
        for ch in text:
            name = {" ": "space", "-": "minus", ".": "period"}.get(ch, ch)
            self.key(name)

    def move(self, x, y):
        xtest.fake_input(self.d, X.MotionNotify, x=int(x), y=int(y))

    def click(self, x, y, button=1, times=1):
        self.move(x, y)
        for _ in range(times):
            xtest.fake_input(self.d, X.ButtonPress, button)
            xtest.fake_input(self.d, X.ButtonRelease, button)
        self.d.sync()

    def drag(self, x0, y0, x1, y1):
        self.move(x0, y0)
        xtest.fake_input(self.d, X.ButtonPress, 1)
        for i in range(1, 4):
            self.move(x0 + (x1 - x0) * i / 3, y0 + (y1 - y0) * i / 3)
        xtest.fake_input(self.d, X.ButtonRelease, 1)
        self.d.sync()

    def main_area(self):
        g = self.main.get_geometry()
        pos = self.main.translate_coords(self.root, 0, 0)
        return -pos.x, -pos.y, g.width, g.height

    # --- the controls -----------------------------------------------------------

    def scan(self, app):
        """The showing-or-not controls of the list, as (entry, accessible)."""
        found = []
        self.tool_controls = set()
        wanted = {}
        for entry in CONTROLS:
            wanted.setdefault(entry[0], []).append(entry)

        def walk(acc, depth, tool):
            if acc is None or depth > 12:
                return
            try:
                role = acc.getRoleName()
                name = acc.name
                for entry in wanted.get(role, []):
                    if entry[1] is None or name in entry[1]:
                        found.append((entry, acc))
                        if tool:
                            self.tool_controls.add(id(acc))
                        break
                if role in ("combo box", "page tab", "scroll bar", "slider", "push button", "check box", "text"):
                    return
                for child in acc:
                    walk(child, depth + 1, tool)
            except Exception:
                pass

        try:
            for top in app:
                if top is not None and (top.name == TITLE or top.name in TOOL_WINDOWS):
                    walk(top, 0, top.name in TOOL_WINDOWS)
        except Exception:
            pass  # the program went away meanwhile
        return found

    def showing(self, acc):
        try:
            states = acc.getState()
            return states.contains(pyatspi.STATE_SHOWING) and states.contains(pyatspi.STATE_SENSITIVE)
        except Exception:
            return False

    def extents(self, acc):
        e = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        if e.width <= 0 or e.height <= 0:
            return None
        return e.x, e.y, e.width, e.height

    def spot(self, ext, margin=0.2):
        x, y, w, h = ext
        return (x + w * self.rng.uniform(margin, 1 - margin), y + h * self.rng.uniform(margin, 1 - margin))

    def act_on(self, entry, acc):
        what = entry[2]
        label = f"{entry[0]} {acc.name!r}"
        ext = self.extents(acc)
        if ext is None:
            return
        r = self.rng.random()
        if what in ("press", "tab"):
            if r < 0.7 or what == "tab":
                self.note(f"click {label}")
                self.click(*self.spot(ext))
            else:
                self.note(f"press {label}")
                acc.queryAction().doAction(0)
        elif what == "toggle":
            self.note(f"click {label}")
            self.click(*self.spot(ext))
        elif what == "text":
            self.note(f"click into {label}")
            self.click(*self.spot(ext), times=self.rng.choice([1, 1, 2, 3]))
            if self.rng.random() < 0.6:
                self.key("ctrl+a")
            if self.rng.random() < 0.1:
                text = self.rng.choice(UNICODE_TYPED)
                self.note(f"type {text!r}")
                subprocess.run(["xdotool", "type", "--delay", "5", text], timeout=10, check=False)
            else:
                text = self.rng.choice(TYPED)
                self.note(f"type {text!r}")
                self.type_ascii(text)
            if self.rng.random() < 0.3:
                k = self.rng.choice(["Return", "Tab", "BackSpace", "Escape"])
                self.note(f"key {k}")
                self.key(k)
        elif what == "range":
            if r < 0.3:
                self.note(f"click {label}")
                self.click(*self.spot(ext, 0.02))
            elif r < 0.45:
                self.note(f"drag {label}")
                self.drag(*self.spot(ext, 0.05), *self.spot(ext, 0.05))
            elif r < 0.6:
                self.note(f"wheel {label}")
                self.click(*self.spot(ext), button=self.rng.choice([4, 5]), times=self.rng.randint(1, 5))
            elif r < 0.85:
                self.note(f"focus {label}")
                acc.queryComponent().grabFocus()
                for _ in range(self.rng.randint(1, 4)):
                    k = self.rng.choice(["Left", "Right", "Up", "Down", "Prior", "Next", "Home", "End"])
                    self.note(f"key {k}")
                    self.key(k)
            else:
                value = acc.queryValue()
                v = self.rng.uniform(value.minimumValue, value.maximumValue)
                self.note(f"set {label} to {v:.0f}")
                value.currentValue = v
        elif what == "combo":
            if r < 0.5:
                self.note(f"focus {label}")
                acc.queryComponent().grabFocus()
                k = self.rng.choice(["Up", "Down", "Down", "Home", "End"])
                self.note(f"key {k}")
                self.key(k)
            elif r < 0.7:
                self.note(f"wheel {label}")
                self.click(*self.spot(ext), button=self.rng.choice([4, 5]))
            else:
                # Opened; the list's popup is then picked from or left
                # by the next keys and clicks.
                self.note(f"open {label}")
                self.click(*self.spot(ext))
                if self.rng.random() < 0.7:
                    k = self.rng.choice(["Up", "Down", "Down"])
                    self.key(k)
                    self.key("Return")
                    self.note(f"pick with {k} Return")

    # --- boxes and dialogs --------------------------------------------------------

    def is_file_dialog(self, app, w):
        """Whether the window is a file dialog: a dialog with a text entry of
        its own (a message box or the About box has none)."""
        if w.id in self.file_dialogs:
            return self.file_dialogs[w.id]
        result = None
        try:
            title = w.get_wm_name()
            for top in app:
                if top is None or top.name != title or top.name == TITLE:
                    continue
                result = any(c is not None and c.getRoleName() == "text" for c in top)
                break
        except Exception:
            result = None
        if result is not None:
            self.file_dialogs[w.id] = result
        return bool(result)

    def describe(self, w, override):
        """A window as a fault names it: its title, kind and place."""
        try:
            name = w.get_full_property(self.net_wm_name, X.AnyPropertyType)
            title = name.value.decode("utf-8", "replace") if name is not None else str(w.get_wm_name())
            g = w.get_geometry()
            kind = "popup" if override else "window"
            return f"{kind} {w.id:#x} '{title}' {g.width}x{g.height}+{g.x}+{g.y}"
        except Exception as e:
            return f"{w.id:#x} ({type(e).__name__})"

    def window_title(self, w):
        try:
            name = w.get_full_property(self.net_wm_name, X.AnyPropertyType)
            return name.value.decode("utf-8", "replace") if name is not None else str(w.get_wm_name())
        except Exception:
            return None

    def area(self, w):
        g = w.get_geometry()
        pos = w.translate_coords(self.root, 0, 0)
        return -pos.x, -pos.y, g.width, g.height

    def act_on_tool_window(self, w):
        """A tool window: mostly its plot (cursors are put with the left and
        the right button, dragged, the wheel turned over it) or its controls
        (the random actions reach them), now and then closed or sent Escape."""
        title = self.window_title(w)
        r = self.rng.random()
        if r < 0.1:
            self.note(f"close request to tool window {title!r}")
            self.close_request(w)
            self.counts["tool windows closed"] += 1
            return
        x, y, width, height = self.area(w)
        # The plot lies between the rows of controls and the read-outs.
        px = x + self.rng.uniform(0.05, 0.95) * width
        py = y + self.rng.uniform(0.2, 0.85) * height
        self.counts["tool window plot actions"] += 1
        if r < 0.15:
            self.note(f"tool window {title!r}: key Escape")
            self.d.set_input_focus(w, X.RevertToParent, X.CurrentTime)
            self.d.sync()
            self.key("Escape", guarded=False)
        elif r < 0.5:
            self.note(f"tool window {title!r}: click at {px:.0f},{py:.0f}")
            self.click(px, py)
        elif r < 0.75:
            self.note(f"tool window {title!r}: right click at {px:.0f},{py:.0f}")
            self.click(px, py, button=3)
        elif r < 0.9:
            qx = x + self.rng.uniform(0.05, 0.95) * width
            qy = y + self.rng.uniform(0.2, 0.85) * height
            self.note(f"tool window {title!r}: drag {px:.0f},{py:.0f} to {qx:.0f},{qy:.0f}")
            self.drag(px, py, qx, qy)
        else:
            self.note(f"tool window {title!r}: wheel at {px:.0f},{py:.0f}")
            self.click(px, py, button=self.rng.choice([4, 5]), times=self.rng.randint(1, 3))

    def answer(self, app, w, override):
        if not override and self.window_title(w) in TOOL_WINDOWS:
            self.act_on_tool_window(w)
            return
        if override:
            # A menu or an opened list: left with a key, or a click beside it.
            if self.rng.random() < 0.6:
                self.note("key Escape (popup)")
                self.key("Escape", guarded=False)
            else:
                x, y, width, height = self.main_area()
                self.note("click beside the popup")
                self.click(x + 3, y + height - 3)
            self.counts["popups left"] += 1
            return
        r = self.rng.random()
        if self.is_file_dialog(app, w) and r < 0.7:
            name = weighted(self.rng, FILE_ANSWERS)
            self.note(f"file dialog: choose {name}")
            self.d.set_input_focus(w, X.RevertToParent, X.CurrentTime)
            self.d.sync()
            self.key("ctrl+a")
            self.type_ascii(name)
            self.key("Return")
            if name == "tone.pcm":
                self.counts["files chosen"] += 1
            return
        self.counts["boxes answered"] += 1
        if r < 0.4:
            self.note(f"close request to box {w.id:#x}")
            self.close_request(w)
        else:
            k = self.rng.choice(["Escape", "Return", "space"])
            self.note(f"box {w.id:#x}: key {k}")
            self.d.set_input_focus(w, X.RevertToParent, X.CurrentTime)
            self.d.sync()
            self.key(k)

    # --- the run --------------------------------------------------------------------

    def random_action(self):
        kind = weighted(self.rng, [("control", 60), ("key", 12), ("click", 10), ("about", 1), ("pause", 4)])
        self.counts[kind] += 1
        if kind == "control":
            candidates = [(c, c[0][3]) for c in self.controls if self.showing(c[1])]
            if candidates:
                entry, acc = weighted(self.rng, candidates)
                if id(acc) in self.tool_controls:
                    self.counts["tool window controls"] += 1
                self.act_on(entry, acc)
        elif kind == "key":
            k = self.rng.choice(KEYS)
            self.note(f"key {k}")
            self.key(k)
        elif kind == "click":
            x, y, width, height = self.main_area()
            button, times = weighted(self.rng, [((1, 1), 8), ((1, 2), 1), ((3, 1), 1)])
            px, py = x + self.rng.uniform(0, width), y + self.rng.uniform(0, height)
            self.note(f"click button {button} x{times} at {px:.0f},{py:.0f}")
            self.click(px, py, button, times)
            if button == 3:
                # On the dialog's background the right button opens the
                # window's menu, whose 关闭 a later click may pick: the
                # program then ends as asked, and is started again.
                self.last_closing_key = time.monotonic()
        elif kind == "about":
            # The dialog's own background, left of the views' frame: its
            # context menu, whose About entry has the mnemonic A.
            x, y, width, height = self.main_area()
            self.note("context menu, About")
            self.click(x + 6, y + height // 3, button=3)
            self.last_closing_key = time.monotonic()
            time.sleep(0.05)
            self.key(self.rng.choice(["a", "Escape", "Down"]))
        else:
            self.note("pause")

    def start(self):
        if self.runs:
            # The log of the run that ended goes aside.
            os.replace("program.log", f"program-{self.runs}.log")
        self.runs += 1
        self.log_pos = 0
        self.main = None
        self.file_dialogs = {}
        log = open("program.log", "wb")
        self.proc = subprocess.Popen([self.program], stdout=log, stderr=subprocess.STDOUT)
        end = time.time() + 30
        app = None
        while time.time() < end:
            self.check_alive()
            app = program_app(self.proc.pid)
            for w in self.root.query_tree().children:
                try:
                    pid = w.get_full_property(self.net_wm_pid, X.AnyPropertyType)
                    if (w.get_wm_name() == TITLE and pid is not None and pid.value[0] == self.proc.pid
                            and w.get_attributes().map_state == X.IsViewable):
                        self.main = w
                except Exception:
                    pass
            if app is not None and self.main is not None:
                self.controls = self.scan(app)
                if all(any(c[0] is e for c in self.controls) for e in CONTROLS if e[4]):
                    break
            time.sleep(0.2)
        else:
            missing = [e[1] for e in CONTROLS if e[4] and not any(c[0] is e for c in self.controls)]
            raise Fault(f"the program's window or controls did not show within 30 s (missing: {missing})")
        print(f"ok: window shown, {len(self.controls)} controls found", flush=True)
        self.pinger = PingWatch(self.main.id, ANSWER_LIMIT, self.proc.pid, self.started)
        self.pinger.start()
        return app

    def stop_pinger(self, check=True):
        if self.pinger is not None:
            pinger, self.pinger = self.pinger, None
            pinger.stop()
            self.pings += pinger.count
            self.slowest = max(self.slowest, pinger.slowest)
            if check and pinger.fault:
                self.ping_report = pinger.report
                raise Fault(pinger.fault)

    def run(self, rate):
        self.started = time.monotonic()
        self.pings = 0
        self.slowest = 0.0
        app = self.start()
        period = 1.0 / rate
        deadline = time.monotonic() + self.seconds
        next_scan = time.monotonic() + 5
        tick = 0
        while time.monotonic() < deadline:
            begun = time.monotonic()
            tick += 1
            if self.ended_on_key():
                self.note("the program ended on that key; it is started again")
                self.counts["ended by a key and started again"] += 1
                # Its window is gone: a ping in flight goes unanswered.
                self.pinger.proc.kill()
                self.stop_pinger(check=False)
                app = self.start()
                continue
            self.check_alive()
            if tick % 5 == 0:
                self.check_log()
            if begun > next_scan:
                # Controls come and go with the pages of the tab control.
                app = program_app(self.proc.pid) or app
                self.controls = self.scan(app) or self.controls
                next_scan = begun + 5
            windows = self.top_windows()
            try:
                boxes = [w for w in windows if w[1] or self.window_title(w[0]) not in TOOL_WINDOWS]
                if windows and (self.rng.random() < 0.4 or len(boxes) >= 4):
                    self.answer(app, *self.rng.choice(windows))
                else:
                    self.random_action()
            except Exception as e:  # the accessibility layer's errors: the
                # control went away, or a call waits on a box the call opened
                self.counts["calls failed"] += 1
                self.note(f"({type(e).__name__}: {str(e)[:80]})")
            self.counts["actions"] += 1
            took = time.monotonic() - begun
            if took > 1.0:
                self.note(f"(that took {took:.1f} s)")
            time.sleep(max(0.0, period - (time.monotonic() - begun)))
        self.finish()

    def finish(self):
        # Whatever still shows is answered or closed first: a modal dialog
        # keeps the main window from closing, as with a window manager.
        # The top one first. A window can stay on top that waits for a box
        # under it (the accessibility layer's actions reach the main window's
        # buttons while a box shows, so a box can open over a box and a tool
        # window over both): each turn goes one further down, so every window
        # in turn is answered.
        end = time.monotonic() + 15
        turn = 0
        while time.monotonic() < end:
            self.check_alive()
            windows = self.top_windows()
            if not windows:
                break
            w, override = windows[-1 - turn % len(windows)]
            turn += 1
            if override:
                x, y, width, height = self.main_area()
                self.click(x + 3, y + height - 3)
            else:
                self.close_request(w)
            time.sleep(0.3)
        else:
            raise Fault("boxes or dialogs still show 15 s after the actions stopped: "
                        + ", ".join(self.describe(w, override) for w, override in self.top_windows()))
        self.check_alive()
        self.stop_pinger()
        print(f"ok: {self.counts['actions']} actions; {self.pings} pings, the slowest answered in "
              f"{self.slowest * 1000:.0f} ms; " + ", ".join(f"{k} {v}" for k, v in sorted(self.counts.items())
                                                                if k != "actions"), flush=True)
        sent = time.monotonic()
        self.close_request(self.main)
        try:
            code = self.proc.wait(timeout=CLOSE_LIMIT)
        except subprocess.TimeoutExpired:
            raise Fault(f"the program did not end within {CLOSE_LIMIT:.0f} s of the close request")
        print(f"ok: closed in {time.monotonic() - sent:.2f} s", flush=True)
        self.check_log()
        if code != 0:
            raise Fault(f"the program ended with code {code}")

    def backtrace(self):
        """Where the program is, for the log of a fault."""
        if self.ping_report:
            print("while the ping waited, " + self.ping_report, flush=True)
        else:
            subprocess.run(["timeout", "60", "gdb", "-p", str(self.proc.pid), "-batch", "-ex",
                            "thread apply all bt 30"], stdout=sys.stdout, stderr=subprocess.DEVNULL)


def make_files():
    # One second of a 440 Hz tone, raw 16-bit stereo at 48000 Hz.
    import math
    frames = [int(12000 * math.sin(2 * math.pi * 440 * i / 48000)) for i in range(48000)]
    with open("tone.pcm", "wb") as f:
        f.write(b"".join(struct.pack("<hh", v, v) for v in frames))
    os.makedirs("folder", exist_ok=True)
    os.makedirs("export", exist_ok=True)
    if not os.path.exists("pipe"):
        os.mkfifo("pipe")


def main():
    if sys.argv[1] == "--ping":
        Pinger(int(sys.argv[2]), float(sys.argv[3]), int(sys.argv[4])).run()
        return
    program = sys.argv[1]
    faulthandler.register(signal.SIGUSR1, all_threads=True)
    seconds = float(os.environ.get("SOUNDLAB_RANDOM_SECONDS") or sys.argv[2])
    seed = int(os.environ.get("SOUNDLAB_RANDOM_SEED") or random.SystemRandom().randrange(1, 2**31))
    rate = 20.0
    print(f"seed {seed}, {seconds:.0f} s at {rate:.0f} actions a second "
          f"(replay: SOUNDLAB_RANDOM_SEED={seed} SOUNDLAB_RANDOM_SECONDS={seconds:.0f}); the window must "
          f"answer within {ANSWER_LIMIT:.1f} s", flush=True)
    # Calls on the accessibility bus that a box they opened holds up give up
    # soon; the ping is what judges whether the program answers.
    pyatspi.setTimeout(1500, 60000)
    make_files()
    driver = Driver(program, seconds, seed)
    status = 0
    try:
        driver.run(rate)
        print("1 passed, 0 failed", flush=True)
    except Fault as fault:
        status = 1
        print(f"FAIL: {fault} (seed {seed})", flush=True)
        print("the last actions:\n  " + "\n  ".join(driver.trace), flush=True)
        if driver.proc is not None and driver.proc.poll() is None:
            driver.backtrace()
    finally:
        if driver.pinger is not None and driver.pinger.proc.poll() is None:
            driver.pinger.proc.kill()
        if driver.proc is not None and driver.proc.poll() is None:
            driver.proc.kill()
            driver.proc.wait()
    if status:
        with open("program.log", "rb") as f:
            lines = f.read().decode("utf-8", "replace").splitlines()
        print("program log (last 150 lines):\n" + "\n".join(lines[-150:]), flush=True)
    sys.exit(status)


if __name__ == "__main__":
    main()
