#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The close request the tests and tools send as a close box would
(ui_action.send_close_request) reaches the window also when the X server gets
to the request only after the sender is done: the server is stopped (SIGSTOP) while the request is sent and
the driver ends its connection, and let go on afterwards. A server that finds
a hung-up connection closes it without reading what is still queued on it,
so a driver that hangs up right after sending loses the request there.

    test_close_request.py

Run under tools/virtual-display.sh, which gives the display and XVFB_PID.
Prints one line per case and exits non-zero if a case fails.
"""
import os
import select
import signal
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import ui_action  # noqa: E402
from Xlib import X, Xatom, display  # noqa: E402

TITLE = "close-request-target"


def close_request_seen(d, wm_protocols, wm_delete, timeout):
    """Whether a WM_DELETE_WINDOW client message reaches display connection d
    within timeout seconds."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        while d.pending_events():
            ev = d.next_event()
            if ev.type == X.ClientMessage and ev.client_type == wm_protocols and ev.data[1][0] == wm_delete:
                return True
        select.select([d.fileno()], [], [], 0.05)
    return False


def run_case(hold_server):
    target = display.Display()
    root = target.screen().root
    win = root.create_window(0, 0, 40, 30, 0, X.CopyFromParent)
    win.set_wm_name(TITLE)
    wm_protocols = target.intern_atom("WM_PROTOCOLS")
    wm_delete = target.intern_atom("WM_DELETE_WINDOW")
    win.change_property(wm_protocols, Xatom.ATOM, 32, [wm_delete])
    target.sync()

    driver = display.Display()
    found = ui_action.windows_named(driver, TITLE)
    if [w.id for w in found] != [win.id]:
        return f"the driver found {[hex(w.id) for w in found]}, not {hex(win.id)}"
    # Everything the request needs from the server is asked for before it
    # stops: sending is then writing to the connection only.
    driver.get_atom("WM_PROTOCOLS")
    driver.get_atom("WM_DELETE_WINDOW")

    xvfb = int(os.environ["XVFB_PID"])
    sender = threading.Thread(target=ui_action.send_close_request, args=(driver, found), daemon=True)
    if hold_server:
        os.kill(xvfb, signal.SIGSTOP)
    try:
        sender.start()
        # Long enough for a driver that does not wait to have sent its request
        # and hung up while the server is stopped.
        time.sleep(0.3)
    finally:
        if hold_server:
            os.kill(xvfb, signal.SIGCONT)
    sender.join(5)
    if sender.is_alive():
        return "sending the close request did not end within 5 s of the server going on"
    seen = close_request_seen(target, wm_protocols, wm_delete, 2.0)
    win.destroy()
    target.close()
    if not seen:
        return "no close request reached the window within 2 s"
    return None


def main():
    if "XVFB_PID" not in os.environ:
        sys.exit("run under tools/virtual-display.sh")
    failed = False
    for name, hold_server in (("server reading at once", False), ("server stopped while the driver sends and hangs up", True)):
        problem = run_case(hold_server)
        if problem:
            failed = True
            print(f"FAIL: {name}: {problem}", flush=True)
        else:
            print(f"ok: {name}", flush=True)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
