#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Acts on the running program as a person would, for the measuring and
screenshot scripts and the tests that drive the program: clicks controls
found by their accessible names through the desktop's accessibility layer,
asks windows to close as their close box does, and saves the virtual display
as a PNG.

    ui_action.py PID click NAME [NAME...]   click each named button in turn
    ui_action.py PID wait NAME              wait until a control so named shows
    ui_action.py - close TITLE|WINDOW_ID    send the close request to the
                                            windows so titled, or to the
                                            window with that id (0x...)
    ui_action.py - screenshot FILE.png [TITLE]
                                            save the X display, or the top-level
                                            window so titled
"""
import struct
import sys
import time
import zlib


def program_app(pid):
    import pyatspi
    desk = pyatspi.Registry.getDesktop(0)
    for i in range(desk.childCount):
        app = desk.getChildAtIndex(i)
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:
            pass
    return None


def find(pid, name, timeout=20.0):
    import pyatspi
    end = time.time() + timeout
    while time.time() < end:
        app = program_app(pid)
        if app is not None:
            try:
                acc = pyatspi.findDescendant(app, lambda a: a is not None and a.name == name)
            except Exception:
                acc = None
            if acc is not None:
                return acc
        time.sleep(0.2)
    sys.exit(f"ui_action: no control named {name} within {timeout:.0f} s")


def click(acc):
    action = acc.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    for i, n in enumerate(names):
        if n.lower() in ("press", "click", "toggle"):
            action.doAction(i)
            return
    action.doAction(0)


def windows_named(d, title):
    """The windows on display connection d whose name is title: the legacy
    name, or the UTF-8 one that a title beyond Latin-1 is set in."""
    found = []
    net_wm_name = d.get_atom("_NET_WM_NAME")
    utf8 = d.get_atom("UTF8_STRING")

    def name_of(w):
        prop = w.get_full_property(net_wm_name, utf8)
        if prop is not None:
            value = prop.value
            return value.decode("utf-8", "replace") if isinstance(value, bytes) else str(value)
        return w.get_wm_name()

    def walk(w):
        try:
            if name_of(w) == title:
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
    from Xlib import X, protocol
    wm_protocols = d.get_atom("WM_PROTOCOLS")
    wm_delete = d.get_atom("WM_DELETE_WINDOW")
    for w in windows:
        ev = protocol.event.ClientMessage(window=w, client_type=wm_protocols, data=(32, [wm_delete, X.CurrentTime, 0, 0, 0]))
        w.send_event(ev, event_mask=X.NoEventMask)
    d.sync()
    d.close()


def close_windows(target):
    """Sends the close request to the windows titled target, or to the window
    whose id target is when it reads 0x...; returns how many it was sent to."""
    from Xlib import display
    d = display.Display()
    if target.startswith("0x"):
        found = [d.create_resource_object("window", int(target, 16))]
    else:
        found = windows_named(d, target)
    if found:
        send_close_request(d, found)
    else:
        d.close()
    return len(found)


def window_area(d, root, title):
    """(x, y, width, height) of the top-level window so titled, on the root."""
    for w in windows_named(d, title):
        try:
            g = w.get_geometry()
            pos = w.translate_coords(root, 0, 0)
            return (-pos.x, -pos.y, g.width, g.height)
        except Exception:
            pass
    return None


def screenshot(path, title=None):
    from Xlib import X, display
    d = display.Display()
    root = d.screen().root
    g = root.get_geometry()
    x0, y0, width, height = 0, 0, g.width, g.height
    if title:
        area = window_area(d, root, title)
        if area is None:
            sys.exit(f"ui_action: no window titled {title}")
        x0, y0, width, height = area
    img = root.get_image(x0, y0, width, height, X.ZPixmap, 0xFFFFFFFF)
    data = img.data
    rows = []
    for y in range(height):
        row = bytearray(b"\0")
        line = data[y * width * 4:(y + 1) * width * 4]
        for x in range(width):
            b, gr, r = line[4 * x], line[4 * x + 1], line[4 * x + 2]
            row += bytes((r, gr, b))
        rows.append(bytes(row))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    pid = None if sys.argv[1] == "-" else int(sys.argv[1])
    what = sys.argv[2]
    if what == "click":
        for name in sys.argv[3:]:
            click(find(pid, name))
            time.sleep(0.3)
    elif what == "wait":
        find(pid, sys.argv[3])
    elif what == "close":
        if close_windows(sys.argv[3]) == 0:
            sys.exit(f"ui_action: no window {sys.argv[3]}")
    elif what == "screenshot":
        screenshot(sys.argv[3], sys.argv[4] if len(sys.argv) > 4 else None)
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
