#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Drives the built program as a person would, through the desktop's
accessibility layer and the X server, against a private sound server whose
null sink's monitor is the default source.

    drive_program.py PROGRAM CLOSE_LIMIT_SECONDS

Run by program_e2e.sh inside a private session bus, a virtual display and a
private sound server. Prints one line per step and exits non-zero on the
first step that fails.
"""
import os
import re
import struct
import subprocess
import sys
import time

import pyatspi

# Finding the program on the accessibility bus, clicking its controls and the
# close box's request are shared with the other tests and tools.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from ui_action import click, close_windows, program_app  # noqa: E402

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
    """(frequency in Hz, peak, share of 10 ms blocks that sound) of the left
    channel. The frequency is the sample rate over the median distance
    between upward zero crossings, each placed between its two samples: a
    gap in playback on a loaded machine makes only a few long distances, so
    it neither hides the tone nor bends its pitch."""
    n = len(raw) // FRAME
    if n < RATE // 2:
        return 0.0, 0, 0.0
    left = struct.unpack("<%dh" % (n * 2), raw[: n * FRAME])[0::2]
    peak = max(abs(v) for v in left)
    block = RATE // 100
    starts = range(0, n - block + 1, block)
    sounding = sum(1 for i in starts if max(abs(v) for v in left[i:i + block]) > peak // 4) / len(starts)
    ups = [i - 1 + left[i - 1] / (left[i - 1] - left[i]) for i in range(1, n) if left[i - 1] < 0 <= left[i]]
    periods = sorted(b - a for a, b in zip(ups, ups[1:]))
    if len(periods) < 10:
        return 0.0, peak, sounding
    return RATE / periods[len(periods) // 2], peak, sounding


def expect_tone(what, raw, hz, tolerance=15):
    f, peak, sounding = tone_of(raw)
    if abs(f - hz) > tolerance or peak < 8000 or sounding < 0.8:
        fail(f"{what}: heard {f:.0f} Hz at peak {peak} in {100 * sounding:.0f} % of the time, wanted {hz} Hz loud"
             " throughout")
    step(f"{what}: {f:.0f} Hz at peak {peak}")


def xdo(*args):
    subprocess.run(["xdotool", *args], check=True, timeout=10)


def close_window(title):
    if close_windows(title) == 0:
        fail(f"no window named {title}")


def extents(acc):
    return acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)


def scope_and_spectrum(app):
    """Opens both windows from the measurement tab: the oscilloscope set to
    200 µs/div with a typed trigger level reads the tone's frequency, and a
    cursor pair five divisions apart reads 1 ms; the spectrum window opens
    beside it. Both are closed again."""
    click(wait_for('the button "示波器…"', lambda: by_name(app, pyatspi.ROLE_PUSH_BUTTON, "示波器…")))
    # A list box is named after the item it shows; the program starts at 1 ms/div.
    timebase = wait_for('the timebase at "1 ms/格"', lambda: by_name(app, pyatspi.ROLE_COMBO_BOX, "1 ms/格"))
    level = wait_for('the edit "触发电平"', lambda: by_name(app, pyatspi.ROLE_TEXT, "触发电平"))
    level.queryComponent().grabFocus()
    time.sleep(0.3)
    xdo("key", "--clearmodifiers", "ctrl+a")
    xdo("type", "--delay", "50", "0.1")
    wait_for("the level to read 0.1", lambda: level.queryText().getText(0, -1) == "0.1")
    # 1 ms/div to 200 µs/div: the list opened with the mouse, two steps up.
    box = extents(timebase)
    xdo("mousemove", str(box.x + box.width // 2), str(box.y + box.height // 2), "click", "1")
    time.sleep(0.5)
    xdo("key", "Up", "Up", "Return")
    wait_for('the timebase at "200 µs/格"', lambda: by_name(app, pyatspi.ROLE_COMBO_BOX, "200 µs/格"))
    measured = wait_for('the read-out "自动测量"', lambda: by_name(app, pyatspi.ROLE_LABEL, "自动测量"))
    def reads_tone():
        found = re.search(r"频率 ([0-9.]+) Hz", measured.description)
        return found is not None and abs(float(found.group(1)) - 1000) < 1

    end = time.time() + 10
    while not reads_tone():
        if time.time() > end:
            fail(f"the scope reads {measured.description!r}, not the tone's 1000 Hz")
        time.sleep(0.1)
    # The view lies between the rows of controls and the read-outs, as wide
    # as the window; its plot leaves 8 pixels on the left and 12 on the right.
    box = extents(measured)
    view_left, view_right = box.x - 6, box.x + box.width + 6
    left, width = view_left + 8, view_right - 12 - (view_left + 8)
    y = box.y - 40
    xdo("mousemove", str(left + round(0.2 * (width - 1))), str(y), "click", "1")
    xdo("mousemove", str(left + round(0.7 * (width - 1))), str(y), "click", "3")
    cursors = wait_for('the read-out "光标读数"', lambda: by_name(app, pyatspi.ROLE_LABEL, "光标读数"))
    wait_for("the cursors' read-out", lambda: "1/Δt = " in cursors.description, 5)
    hz = float(cursors.description.split("1/Δt = ")[1].split(" ")[0])
    if abs(hz - 1000) > 30:
        fail(f"cursors five divisions of 200 µs apart read {cursors.description!r}")
    step(f"oscilloscope: {measured.description.split('  ')[0]}; {cursors.description}")
    click(wait_for('the button "频谱…"', lambda: by_name(app, pyatspi.ROLE_PUSH_BUTTON, "频谱…")))
    wait_for('the window "频谱"', lambda: find_in_app(app, lambda a: a is not None and a.name == "频谱"))
    step("spectrum window shown")
    # Each closed as its close box does.
    close_window("频谱")
    wait_for('the window "频谱" to close', lambda: by_name(app, pyatspi.ROLE_TEXT, "范围") is None)
    close_window("示波器")
    wait_for('the window "示波器" to close', lambda: by_name(app, pyatspi.ROLE_TEXT, "触发电平") is None)
    step("both windows closed")


def frequency_response(app):
    """Opens the frequency response window from the measurement tab: it
    sweeps at once, and the server's null sink brings the sweep back to the
    input, so its read-out comes to show a latency. Closed again."""
    click(wait_for('the button "频率响应…"', lambda: by_name(app, pyatspi.ROLE_PUSH_BUTTON, "频率响应…")))
    status = wait_for('the read-out "测量结果"', lambda: by_name(app, pyatspi.ROLE_LABEL, "测量结果"))
    end = time.time() + 20
    while "延迟" not in (status.description or ""):
        if time.time() > end:
            fail(f"the frequency response window reads {status.description!r}, no latency")
        time.sleep(0.1)
    step(f"frequency response: {status.description}")
    close_window("频率响应")
    wait_for('the window "频率响应" to close', lambda: by_name(app, pyatspi.ROLE_LABEL, "测量结果") is None)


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

    # The measurement tab reads the looped-back tone to a hundredth of a
    # hertz, and its distortion, under the names screen readers hear.
    measure = wait_for('the tab "测量"', lambda: by_name(app, pyatspi.ROLE_PAGE_TAB, "测量"))
    click(measure)
    counter = wait_for("the frequency counter", lambda: by_name(app, pyatspi.ROLE_LABEL, "频率"))
    wait_for('the counter to read "1000.00 Hz"', lambda: counter.description == "1000.00 Hz", 10)
    thd = wait_for("the THD read-out", lambda: by_name(app, pyatspi.ROLE_LABEL, "THD"))
    if not (thd.description.startswith("THD：") and "%" in thd.description):
        fail(f"THD reads {thd.description!r}")
    step(f"measurement tab: {counter.description}, {thd.description}")
    scope_and_spectrum(app)
    control = wait_for('the tab "行为控制"', lambda: by_name(app, pyatspi.ROLE_PAGE_TAB, "行为控制"))
    click(control)
    wait_for("the control panel back", lambda: edit.queryComponent().getExtents(pyatspi.DESKTOP_COORDS).width > 0)
    # The sweep is measured with the tone off (a tone on the input all along
    # would drown it), and the tone comes back before the recording.
    click(tone)
    wait_for('the tone button to read "开始模拟"', lambda: tone.name == "开始模拟")
    click(measure)
    frequency_response(app)
    click(control)
    wait_for("the control panel back", lambda: edit.queryComponent().getExtents(pyatspi.DESKTOP_COORDS).width > 0)
    click(tone)
    wait_for('the tone button to read "关闭模拟"', lambda: tone.name == "关闭模拟")
    # What the server still held from before the tone comes first: let it
    # pass (a loaded machine's server may hold a second or more of the
    # silence it rendered ahead), then judge the first capture that sounds.
    time.sleep(0.5)
    end = time.time() + 6
    heard = capture(1.0)
    while tone_of(heard)[2] < 0.8 and time.time() < end:
        heard = capture(1.0)
    expect_tone("tone back after the sweep", heard, 1000)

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
