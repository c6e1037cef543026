#!/usr/bin/env python3
"""`tvx show` on a real screen: a virtual X server (Xvfb), the Windows build
under Wine, screenshots of the whole screen compared pixel by pixel.

    show_window.py TVX EMULATOR WORK_FOLDER

Writes a 4 x 3 picture of twelve colours and shows it in a 300 x 200 window
(--verbose makes tvx print where the page lands on the screen and in what
client area). Checks that the page is scaled to fit with its proportions
kept and centred (worked out here from the client area): the centre of each
of the twelve blocks has its colour, the bands beside it the window's
background. Then the window's corner is dragged with the mouse (xdotool) to
make it narrow and tall, and the same is checked at the new size; ESCAPE
closes it. Under Wine the window lives on a virtual desktop of its own, so
that it is drawn on this X server whatever other Wine programs run. Exits 77
(a skip for ctest) with a message when Xvfb, ImageMagick's `import` or
xdotool is missing.
"""
import os
import queue
import re
import shutil
import struct
import subprocess
import sys
import threading
import time

SKIP = 77
BACKGROUND = (48, 48, 48)
# The picture, top row first, as (red, green, blue).
PICTURE = [
    [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0)],
    [(0, 255, 255), (255, 0, 255), (255, 255, 255), (0, 0, 0)],
    [(128, 64, 0), (0, 128, 64), (64, 0, 128), (200, 150, 100)],
]


def write_bmp(path):
    width, height = len(PICTURE[0]), len(PICTURE)
    stride = (width * 3 + 3) // 4 * 4
    rows = b""
    for row in reversed(PICTURE):
        data = b"".join(bytes((b, g, r)) for r, g, b in row)
        rows += data + b"\0" * (stride - len(data))
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", 14 + 40 + len(rows), 0, 0, 54) + header + rows)


def start_xvfb():
    """The server's process and display name, on a display number it picks."""
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "800x600x24", "-nolisten", "tcp"],
                              pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    number = b""
    deadline = time.time() + 30
    with os.fdopen(read, "rb") as pipe:
        while time.time() < deadline and not number.endswith(b"\n"):
            chunk = pipe.read(1)
            if not chunk:
                break
            number += chunk
    if not number.strip():
        server.terminate()
        raise AssertionError("Xvfb did not start")
    return server, ":" + number.decode().strip()


def screenshot(display):
    """The screen as (width, height, rgb bytes)."""
    done = subprocess.run(["import", "-display", display, "-window", "root", "-depth", "8", "ppm:-"],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=True)
    data = done.stdout
    match = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
    if not match:
        raise AssertionError("the screenshot is not an 8-bit PPM picture")
    width, height = int(match.group(1)), int(match.group(2))
    return width, height, data[match.end():]


def faults(shot, x, y, w, h):
    """What differs from the picture placed at (x, y) with size w x h."""
    width, height, rgb = shot
    found = []

    def pixel(px, py):
        if px < 0 or py < 0 or px >= width or py >= height:
            return None
        at = 3 * (py * width + px)
        return tuple(rgb[at:at + 3])

    rows, columns = len(PICTURE), len(PICTURE[0])
    for j in range(rows):
        for i in range(columns):
            cx = x + (2 * i + 1) * w // (2 * columns)
            cy = y + (2 * j + 1) * h // (2 * rows)
            if pixel(cx, cy) != PICTURE[j][i]:
                found.append(f"block {i},{j} at {cx},{cy}: {pixel(cx, cy)}, expected {PICTURE[j][i]}")
    return found


def band_faults(shot, x, y, w, h, sides):
    """The bands beside a page that does not fill the window (left and right
    of it, or above and below) are background."""
    width, height, rgb = shot
    points = [(x - 3, y + h // 2), (x + w + 2, y + h // 2)] if sides else [(x + w // 2, y - 3), (x + w // 2, y + h + 2)]
    found = []
    for px, py in points:
        at = 3 * (py * width + px)
        if tuple(rgb[at:at + 3]) != BACKGROUND:
            found.append(f"band at {px},{py}: {tuple(rgb[at:at + 3])}, expected {BACKGROUND}")
    return found


class Shown:
    """The running `tvx show`: its placement reports as they come."""

    def __init__(self, command, env):
        self.process = subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.lines = queue.Queue()
        self.log = []
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.log.append(line)
            self.lines.put(line)

    def next_placement(self, timeout):
        deadline = time.time() + timeout
        while time.time() < deadline:
            try:
                line = self.lines.get(timeout=0.5)
            except queue.Empty:
                if self.process.poll() is not None:
                    break
                continue
            match = re.match(r"page 1 shown at (-?\d+),(-?\d+) size (\d+)x(\d+) in a (\d+)x(\d+) client area", line)
            if match:
                return tuple(int(v) for v in match.groups())
        raise AssertionError("tvx show reported no placement:\n" + "".join(self.log))


def fit(page_width, page_height, area_width, area_height):
    """The page scaled to fit the area, proportions kept, centred: (x, y, w, h)
    relative to the area."""
    if page_width * area_height > page_height * area_width:
        w, h = area_width, (page_height * area_width + page_width // 2) // page_width
    else:
        w, h = (page_width * area_height + page_height // 2) // page_height, area_height
    return (area_width - w) // 2, (area_height - h) // 2, w, h


def save(shot, path):
    width, height, rgb = shot
    with open(path, "wb") as f:
        f.write(b"P6 %d %d 255\n" % (width, height) + rgb)


def check_placement(display, report, keep):
    """The report agrees with the fit for its client area, and the screen shows it."""
    x, y, w, h, area_width, area_height = report
    dx, dy, fw, fh = fit(len(PICTURE[0]), len(PICTURE), area_width, area_height)
    if (w, h) != (fw, fh):
        raise AssertionError(f"a {area_width}x{area_height} area shows the page at {w}x{h}, not {fw}x{fh}")
    problems = []
    for _ in range(40):  # the window may still be on its way to the screen
        shot = screenshot(display)
        problems = faults(shot, x, y, w, h) + band_faults(shot, x, y, w, h, w < area_width)
        if not problems:
            return x - dx, y - dy  # the client area's corner on the screen
        time.sleep(0.25)
    save(shot, keep)
    raise AssertionError(f"the screen (kept in {keep}) does not show the page reported at {report}:\n  " +
                         "\n  ".join(problems[:8]))


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    tvx, emulator, work = sys.argv[1], sys.argv[2], sys.argv[3]
    for program in ("Xvfb", "import", "xdotool"):
        if not shutil.which(program):
            print(f"skipped: {program} is not installed (Debian packages xvfb, imagemagick, xdotool)")
            return SKIP
    os.makedirs(work, exist_ok=True)
    picture = os.path.join(work, "blocks.bmp")
    write_bmp(picture)
    server, display = start_xvfb()
    shown = None
    try:
        env = dict(os.environ, DISPLAY=display)
        show = [tvx, "show", picture, "--size", "300x200", "--seconds", "60", "--verbose"]
        if emulator:
            # A desktop of its own, drawn on this display.
            show = [emulator, "explorer", f"/desktop=tvxshow{os.getpid()},800x600"] + show
        shown = Shown(show, env)
        first = shown.next_placement(90)
        if first[4:] != (300, 200):
            raise AssertionError(f"--size 300x200 gave a {first[4]}x{first[5]} client area")
        left, top = check_placement(display, first, os.path.join(work, "first.ppm"))
        # Drag the window's bottom-right corner, just outside the client area.
        corner = (left + 300 + 2, top + 200 + 2)
        subprocess.run(["xdotool", "mousemove", str(corner[0]), str(corner[1]), "sleep", "0.3", "mousedown", "1",
                        "mousemove", str(corner[0] - 120), str(corner[1] + 100), "sleep", "0.3", "mouseup", "1"],
                       env=env, check=True, timeout=30)
        second = shown.next_placement(30)
        if second[4] >= 300 or second[5] <= 200:
            raise AssertionError(f"the drag gave a {second[4]}x{second[5]} client area, not a narrower, taller one")
        check_placement(display, second, os.path.join(work, "resized.ppm"))
        subprocess.run(["xdotool", "mousemove", str(left + 50), str(top + 50), "click", "1", "key", "Escape"], env=env,
                       timeout=30)
        try:
            shown.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            raise AssertionError("ESCAPE did not close the window")
        if shown.process.returncode != 0:
            raise AssertionError(f"tvx show exited with {shown.process.returncode}:\n" + "".join(shown.log))
        print(f"tvx show: the page fits a 300x200 window and, dragged, a {second[4]}x{second[5]} one")
        return 0
    except AssertionError as error:
        print(f"FAILED: {error}")
        return 1
    finally:
        if shown and shown.process.poll() is None:
            shown.process.kill()
            shown.process.wait()
        server.terminate()
        server.wait()


if __name__ == "__main__":
    sys.exit(main())
