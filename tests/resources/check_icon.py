"""Checks the launcher's ICO file: one opaque 512x512 32-bit BMP image, laid out to the byte.

Usage: check_icon.py ICON_FILE   (exit status 1 and one line per fault if it is not)
"""
import struct
import sys

SIDE = 512
COLOUR_BYTES = SIDE * SIDE * 4                # BGRA, bottom row first
MASK_BYTES = SIDE * (SIDE // 8)               # 1 bit a pixel; rows of 64 bytes need no padding
HEADER_BYTES = 40                             # BITMAPINFOHEADER, no colour table at 32 bpp
IMAGE_BYTES = HEADER_BYTES + COLOUR_BYTES + MASK_BYTES   # 1,081,384
IMAGE_OFFSET = 6 + 16                         # ICONDIR + one ICONDIRENTRY
FILE_BYTES = IMAGE_OFFSET + IMAGE_BYTES       # 1,081,406

# (name, struct format, offset, expected) for every fixed field of the file.
# Directory width and height are 0: the format's way of saying "256 or more".
FIELDS = [
    ("ICONDIR reserved", "<H", 0, 0),
    ("ICONDIR type (1 = icon)", "<H", 2, 1),
    ("ICONDIR image count", "<H", 4, 1),
    ("entry width", "<B", 6, 0),
    ("entry height", "<B", 7, 0),
    ("entry colour count", "<B", 8, 0),
    ("entry reserved", "<B", 9, 0),
    ("entry planes", "<H", 10, 1),
    ("entry bits per pixel", "<H", 12, 32),
    ("entry image size", "<I", 14, IMAGE_BYTES),
    ("entry image offset", "<I", 18, IMAGE_OFFSET),
    ("biSize", "<I", IMAGE_OFFSET + 0, HEADER_BYTES),
    ("biWidth", "<i", IMAGE_OFFSET + 4, SIDE),
    ("biHeight (colour + mask)", "<i", IMAGE_OFFSET + 8, 2 * SIDE),
    ("biPlanes", "<H", IMAGE_OFFSET + 12, 1),
    ("biBitCount", "<H", IMAGE_OFFSET + 14, 32),
    ("biCompression (0 = BI_RGB)", "<I", IMAGE_OFFSET + 16, 0),
    ("biSizeImage (colour image alone)", "<I", IMAGE_OFFSET + 20, COLOUR_BYTES),
    ("biXPelsPerMeter", "<i", IMAGE_OFFSET + 24, 0),
    ("biYPelsPerMeter", "<i", IMAGE_OFFSET + 28, 0),
    ("biClrUsed", "<I", IMAGE_OFFSET + 32, 0),
    ("biClrImportant", "<I", IMAGE_OFFSET + 36, 0),
]


def icon_faults(data):
    """Returns one message per way in which data is not the launcher's icon file."""
    if data[IMAGE_OFFSET:IMAGE_OFFSET + 8] == b"\x89PNG\r\n\x1a\n":
        return ["image is PNG-compressed; it must be an uncompressed BMP"]
    if len(data) != FILE_BYTES:
        return [f"file is {len(data):,} bytes, expected {FILE_BYTES:,}"]
    faults = []
    for name, fmt, offset, expected in FIELDS:
        (actual,) = struct.unpack_from(fmt, data, offset)
        if actual != expected:
            faults.append(f"{name} at offset {offset} is {actual}, expected {expected}")
    colour = data[IMAGE_OFFSET + HEADER_BYTES:IMAGE_OFFSET + HEADER_BYTES + COLOUR_BYTES]
    alpha = colour[3::4]
    if alpha.count(255) != len(alpha):
        first = next(i for i, a in enumerate(alpha) if a != 255)
        row, column = divmod(first, SIDE)
        faults.append(f"{len(alpha) - alpha.count(255)} pixels are not opaque; first at stored row "
                      f"{row} (bottom up), column {column}, alpha {alpha[first]}")
    mask = data[FILE_BYTES - MASK_BYTES:]
    if mask.count(0) != len(mask):
        first = next(i for i, b in enumerate(mask) if b != 0)
        faults.append(f"AND mask has set bits; first at mask byte {first} (value 0x{mask[first]:02x})")
    return faults


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    with open(argv[1], "rb") as f:
        faults = icon_faults(f.read())
    for fault in faults:
        print(f"{argv[1]}: {fault}")
    if not faults:
        print(f"{argv[1]}: icon OK")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
