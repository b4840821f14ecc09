#!/usr/bin/python3
"""Acts on the running program as a person would, for the measuring and
screenshot scripts: clicks controls found by their accessible names through
the desktop's accessibility layer, and saves the virtual display as a PNG.

    ui_action.py PID click NAME [NAME...]   click each named button in turn
    ui_action.py PID wait NAME              wait until a control so named shows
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


def window_area(d, root, title):
    """(x, y, width, height) of the top-level window so titled, on the root."""
    def walk(w):
        try:
            if w.get_wm_name() == title:
                g = w.get_geometry()
                pos = w.translate_coords(root, 0, 0)
                return (-pos.x, -pos.y, g.width, g.height)
            for c in w.query_tree().children:
                r = walk(c)
                if r:
                    return r
        except Exception:
            return None
        return None
    return walk(root)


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
    elif what == "screenshot":
        screenshot(sys.argv[3], sys.argv[4] if len(sys.argv) > 4 else None)
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
