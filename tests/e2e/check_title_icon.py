"""Checks that a window's title bar shows the executable's own icon, read from a screenshot.

Usage: check_title_icon.py EXE SCREENSHOT WINDOW_RECT ICON_SIZE
  WINDOW_RECT  the window's outer rect as ui_driver prints it: LEFT,TOP,WIDTHxHEIGHT
  ICON_SIZE    the small icon's size (SM_CXSMICON x SM_CYSMICON): WxH
Exit status 0 when it matches, 1 with the reason when not, 2 on bad usage.

The wanted picture comes from the executable, not from the program's code: the
image its first icon group shows (RT_GROUP_ICON -> RT_ICON, a 32-bit BMP),
shrunk to the small icon's size by averaging each block of pixels. Another
process cannot ask for a window's icon under wine (WM_GETICON answers 0), but
the title bar draws the small icon unscaled, and an opaque icon's pixels on
screen are the icon's own. The title bar's layout is wine's, so the icon is
looked for at every offset of a small area at the window's top left and taken
where it matches best.

Pixels are compared top-down (the BMP stores the bottom row first; the check
turns it round) and per channel in BGRA order, the BMP's own. The screen has
no alpha: blue, green and red are compared, and the wanted alpha must be 255
or the screen would show a blend instead of the icon.
"""
import struct
import subprocess
import sys

import pefile

RT_ICON, RT_GROUP_ICON = 3, 14
CHANNELS = "BGRA"
# How far a channel on screen may be from the block's exact mean. Storing a
# pixel rounds the mean one way or the other, less than 1 off; under wine on
# 24-bit Xvfb every channel of the 16x16 icon showed exactly its mean rounded
# down (largest distance 0.996). 2 allows any rounding plus one step from a
# drawing path that blends even opaque pixels, while swapping blue and red or
# turning the icon upside down moves this icon's channels by up to 150, most
# of its pixels by more than 2.
TOLERANCE = 2


class Fault(Exception):
    pass


def resource_entries(pe, rtype):
    """{name id: bytes of the first language} for one resource type, in directory order."""
    root = getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None)
    found = {}
    for type_entry in root.entries if root else []:
        if type_entry.id != rtype:
            continue
        for name_entry in type_entry.directory.entries:
            data = name_entry.directory.entries[0].data.struct
            found[name_entry.id if name_entry.name is None else str(name_entry.name)] = pe.get_data(
                data.OffsetToData, data.Size)
    return found


def exe_icon(path):
    """The largest image of the executable's first icon group: (image id, side, rows top-down of BGRA tuples)."""
    pe = pefile.PE(path, fast_load=True)
    pe.parse_data_directories(directories=[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"]])
    groups = resource_entries(pe, RT_GROUP_ICON)
    images = resource_entries(pe, RT_ICON)
    if not groups:
        raise Fault(f"{path} carries no icon group")
    group = next(iter(groups.values()))
    (count,) = struct.unpack_from("<H", group, 4)
    entries = []
    for i in range(count):
        width, _, _, _, _, bits, size, image_id = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i)
        entries.append((width or 256, bits, image_id))
    _, _, image_id = max(entries)
    if image_id not in images:
        raise Fault(f"icon group names image {image_id}, which the executable does not carry")
    image = images[image_id]
    header, side, height, _, bits, compression = struct.unpack_from("<IiiHHI", image, 0)
    if bits != 32 or compression != 0 or side <= 0 or height != 2 * side:
        raise Fault(f"icon image {image_id} is not a 32-bit uncompressed BMP "
                    f"({side}x{height // 2}, {bits} bits, compression {compression})")
    if len(image) < header + side * side * 4:
        raise Fault(f"icon image {image_id} is cut short")
    stride = side * 4
    bottom_up = [image[header + r * stride:header + (r + 1) * stride] for r in range(side)]
    rows = [[tuple(row[x * 4:x * 4 + 4]) for x in range(side)] for row in reversed(bottom_up)]
    return image_id, side, rows


def shrink(side, rows, width, height):
    """Each pixel the mean of its block, per channel, as floats (top-down, BGRA)."""
    if side % width or side % height:
        raise Fault(f"the icon's side {side} is no whole multiple of the small icon's {width}x{height}")
    bx, by = side // width, side // height
    out = []
    for y in range(height):
        line = []
        for x in range(width):
            sums = [0, 0, 0, 0]
            for row in rows[y * by:(y + 1) * by]:
                for pixel in row[x * bx:(x + 1) * bx]:
                    for c in range(4):
                        sums[c] += pixel[c]
            line.append(tuple(s / (bx * by) for s in sums))
        out.append(line)
    return out


def screenshot(path):
    """(width, height, rows top-down of BGR tuples) of an image file, through ImageMagick."""
    ppm = subprocess.run(["/usr/bin/convert", path, "-depth", "8", "ppm:-"], check=True,
                         capture_output=True).stdout
    # P6 header: magic, width, height, maxval, each followed by one whitespace (no comments from convert).
    fields = ppm.split(maxsplit=4)
    if fields[0] != b"P6" or fields[3] != b"255":
        raise Fault(f"cannot read {path} as 8-bit RGB")
    width, height = int(fields[1]), int(fields[2])
    data = fields[4]
    rows = []
    for y in range(height):
        line = data[y * width * 3:(y + 1) * width * 3]
        rows.append([(line[x * 3 + 2], line[x * 3 + 1], line[x * 3]) for x in range(width)])
    return width, height, rows


def parse_rect(text):
    left, top, size = text.split(",")
    width, height = size.split("x")
    return int(left), int(top), int(width), int(height)


def compare(wanted, screen, left, top):
    """(sum of differences, worst (difference, x, y, channel, got, wanted)) of the icon placed at left, top."""
    total, worst = 0, None
    for y, line in enumerate(wanted):
        shown = screen[top + y]
        for x, pixel in enumerate(line):
            got = shown[left + x]
            for c in range(3):
                diff = abs(got[c] - pixel[c])
                total += diff
                if worst is None or diff > worst[0]:
                    worst = (diff, x, y, CHANNELS[c], got[c], pixel[c])
    return total, worst


def check(exe, shot, rect, size):
    image_id, side, rows = exe_icon(exe)
    width, height = (int(n) for n in size.split("x"))
    wanted = shrink(side, rows, width, height)
    for y, line in enumerate(wanted):
        for x, pixel in enumerate(line):
            if pixel[3] != 255:
                raise Fault(f"the exe's icon is not opaque at small-icon pixel ({x},{y}) top-down "
                            f"(alpha {pixel[3]:.3f}): the screen would show a blend")
    screen_width, screen_height, screen = screenshot(shot)
    left, top, window_width, window_height = parse_rect(rect)
    # Where the title bar's icon may be: its top left within two icon sizes
    # of the window's corner, inside the window and the screen.
    xs = range(max(left, 0), min(left + 2 * width, left + window_width - width, screen_width - width) + 1)
    ys = range(max(top, 0), min(top + 2 * height, top + window_height - height, screen_height - height) + 1)
    best = None
    for y in ys:
        for x in xs:
            total, worst = compare(wanted, screen, x, y)
            if best is None or total < best[0]:
                best = (total, worst, x, y)
    if best is None:
        raise Fault(f"window {rect} leaves no room for a {size} icon on the {screen_width}x{screen_height} screen")
    _, (diff, x, y, channel, got, want), at_x, at_y = best
    where = (f"best match at screen {at_x},{at_y} (window +{at_x - left},+{at_y - top}); "
             f"worst pixel ({x},{y}) top-down, channel {channel} of BGRA: got {got}, wanted {want:.3f}")
    if diff > TOLERANCE:
        raise Fault(f"the title bar does not show icon {image_id} of {exe} shrunk to {size}: {where}, "
                    f"{diff:.3f} apart, more than {TOLERANCE}")
    return f"the title bar shows icon {image_id} ({side}x{side}) shrunk to {size}: {where}, {diff:.3f} apart"


def main(argv):
    if len(argv) != 5:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    try:
        print(check(*argv[1:]))
    except Fault as fault:
        print(f"FAIL {fault}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
