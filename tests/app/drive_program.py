#!/usr/bin/python3
"""Drives the built program as a person would, through the desktop's
accessibility layer and the X server, against a private sound server whose
null sink's monitor is the default source.

    drive_program.py PROGRAM CLOSE_LIMIT_SECONDS

Run by program_e2e.sh inside a private session bus, a virtual display and a
private sound server. Prints one line per step and exits non-zero on the
first step that fails.
"""
import os
import struct
import subprocess
import sys
import time

import pyatspi
from Xlib import X, display, protocol

# Finding the program on the accessibility bus and clicking its controls are
# shared with the measuring and screenshot tools.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from ui_action import click, program_app  # noqa: E402

RATE = 48000
FRAME = 4  # 16-bit stereo
BLOCK = 8192


def fail(msg):
    print("FAIL: " + msg, flush=True)
    sys.exit(1)


def step(msg):
    print("ok: " + msg, flush=True)


def wait_for(what, pred, timeout=10.0):
    end = time.time() + timeout
    while time.time() < end:
        r = pred()
        if r:
            return r
        time.sleep(0.1)
    fail("timed out waiting for " + what)


def find_in_app(app, pred):
    try:
        return pyatspi.findDescendant(app, pred)
    except Exception:
        return None


def by_name(app, role, name):
    return find_in_app(app, lambda a: a is not None and a.getRole() == role and a.name == name)


def capture(seconds):
    """Raw 16-bit stereo from the sink's monitor, after a short settle."""
    proc = subprocess.Popen(
        ["parec", "--device=@DEFAULT_SOURCE@", "--format=s16le", f"--rate={RATE}", "--channels=2", "--raw",
         "--latency-msec=20"],
        stdout=subprocess.PIPE)
    want = int((seconds + 0.3) * RATE) * FRAME
    data = b""
    end = time.time() + seconds + 5
    while len(data) < want and time.time() < end:
        chunk = proc.stdout.read1(65536)
        if not chunk:
            break
        data += chunk
    proc.kill()
    proc.wait()
    return data[int(0.3 * RATE) * FRAME:]


def tone_of(raw):
    """(frequency in Hz from upward zero crossings, peak) of the left channel,
    taken over a half second in which the sound never drops out, or else the
    loudest half second (a gap in playback on a loaded machine must neither
    hide the tone nor bend its pitch)."""
    n = len(raw) // FRAME
    if n < RATE // 2:
        return 0.0, 0
    left = struct.unpack("<%dh" % (n * 2), raw[: n * FRAME])[0::2]
    span = RATE // 2
    block = RATE // 100
    best = (0.0, 0)
    for start in range(0, n - span + 1, span // 4):
        part = left[start:start + span]
        peak = max(abs(v) for v in part)
        ups = sum(1 for a, b in zip(part, part[1:]) if a < 0 <= b)
        found = (ups * RATE / span, peak)
        whole = all(max(abs(v) for v in part[i:i + block]) > peak // 4 for i in range(0, span - block + 1, block))
        if whole and peak >= 8000:
            return found
        if peak > best[1]:
            best = found
    return best


def expect_tone(what, raw, hz, tolerance=15):
    f, peak = tone_of(raw)
    if abs(f - hz) > tolerance or peak < 8000:
        fail(f"{what}: heard {f:.0f} Hz at peak {peak}, wanted {hz} Hz loud")
    step(f"{what}: {f:.0f} Hz at peak {peak}")


def xdo(*args):
    subprocess.run(["xdotool", *args], check=True, timeout=10)


def windows_named(d, title):
    """The windows on display connection d whose name is title."""
    found = []

    def walk(w):
        try:
            if w.get_wm_name() == title:
                found.append(w)
            for c in w.query_tree().children:
                walk(c)
        except Exception:
            pass

    walk(d.screen().root)
    return found


def send_close_request(d, windows):
    """What the close box does: WM_DELETE_WINDOW to each window, sent over
    display connection d, which this ends. The X server closes a connection
    whose client has hung up without reading the requests still queued on
    it, so a connection closed right after its last request can lose that
    request when the server is busy: the connection ends only after a round
    trip has shown the requests handled."""
    wm_protocols = d.get_atom("WM_PROTOCOLS")
    wm_delete = d.get_atom("WM_DELETE_WINDOW")
    for w in windows:
        ev = protocol.event.ClientMessage(window=w, client_type=wm_protocols, data=(32, [wm_delete, X.CurrentTime, 0, 0, 0]))
        w.send_event(ev, event_mask=X.NoEventMask)
    d.sync()
    d.close()


def close_window(title):
    d = display.Display()
    found = windows_named(d, title)
    if not found:
        d.close()
        fail(f"no window named {title}")
    send_close_request(d, found)


def main():
    program = sys.argv[1]
    close_limit = float(sys.argv[2])
    log = open("program.log", "w")
    proc = subprocess.Popen([program], stdout=log, stderr=subprocess.STDOUT)
    try:
        run(proc, close_limit)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()


def run(proc, close_limit):
    app = wait_for("the program on the accessibility bus", lambda: program_app(proc.pid), 20)
    wait_for('the window "Morvel"', lambda: find_in_app(app, lambda a: a is not None and a.name == "Morvel"))
    step('window "Morvel" shown')

    tone = wait_for("the tone button", lambda: by_name(app, pyatspi.ROLE_PUSH_BUTTON, "开始模拟"))
    click(tone)
    wait_for('the tone button to read "关闭模拟"', lambda: tone.name == "关闭模拟")
    expect_tone("tone after the click", capture(1.5), 2300, 25)

    edit = wait_for("the frequency edit", lambda: find_in_app(app, lambda a: a is not None and a.getRole() == pyatspi.ROLE_TEXT))
    edit.queryComponent().grabFocus()
    time.sleep(0.3)
    xdo("key", "--clearmodifiers", "ctrl+a")
    xdo("type", "--delay", "50", "1000")
    wait_for("the edit to show 1000", lambda: edit.queryText().getText(0, -1) == "1000")
    expect_tone("tone after typing 1000", capture(1.5), 1000)

    record = wait_for("the record button", lambda: by_name(app, pyatspi.ROLE_CHECK_BOX, "录音")
                      or by_name(app, pyatspi.ROLE_TOGGLE_BUTTON, "录音")
                      or by_name(app, pyatspi.ROLE_PUSH_BUTTON, "录音"))
    click(record)
    time.sleep(2.0)
    click(record)
    time.sleep(0.3)
    size = os.path.getsize("temp.wav")
    if size < 30 * BLOCK or size % BLOCK:
        fail(f"temp.wav holds {size} bytes after 2 s of recording")
    with open("temp.wav", "rb") as f:
        recorded = f.read()
    expect_tone("temp.wav holds what the server delivered", recorded, 1000)
    time.sleep(0.5)
    if os.path.getsize("temp.wav") != size:
        fail("temp.wav still grows after recording was switched off")
    step(f"recording wrote {size} bytes")

    click(tone)
    wait_for('the tone button to read "开始模拟"', lambda: tone.name == "开始模拟")
    time.sleep(0.3)
    play = wait_for("the play button", lambda: by_name(app, pyatspi.ROLE_PUSH_BUTTON, "播放"))
    click(play)
    expect_tone("temp.wav played back", capture(1.2), 1000)

    start = time.time()
    close_window("Morvel")
    try:
        code = proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        # Where it hangs, for the log.
        subprocess.run(["timeout", "60", "gdb", "-p", str(proc.pid), "-batch", "-ex", "thread apply all bt 25"],
                       stdout=sys.stdout, stderr=subprocess.DEVNULL)
        fail("the program did not end within 10 s of the close request")
    took = time.time() - start
    if code != 0:
        fail(f"the program ended with code {code}")
    if took > close_limit:
        fail(f"the program took {took:.2f} s to end, more than {close_limit} s")
    step(f"closed in {took:.2f} s")
    if os.path.getsize("temp.wav") != size:
        fail(f"temp.wav changed at the close: {os.path.getsize('temp.wav')} bytes, {size} before")
    step("temp.wav kept")


if __name__ == "__main__":
    main()
