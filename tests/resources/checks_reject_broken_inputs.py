"""Shows that the icon, group, manifest and version checks each reject the fault they exist for.

Usage: checks_reject_broken_inputs.py ICON_FILE MANIFEST_XML [EXE]
Each case breaks one thing in a good input and expects a fault naming it; the good inputs
must pass. With EXE (a Windows build) the version block is taken from it and broken too.
"""
import struct
import sys

import pefile

from check_icon import FILE_BYTES, IMAGE_OFFSET, MASK_BYTES, icon_faults
from check_resources import RT_VERSION, group_faults, manifest_faults, resources, version_faults


def patched(data, offset, new):
    return data[:offset] + new + data[offset + len(new):]


def replaced(data, old, new):
    assert data.count(old) >= 1, f"fixture lacks {old!r}"
    return data.replace(old, new, 1)


def icon_cases(icon):
    alpha_of_first_pixel = IMAGE_OFFSET + 40 + 3
    return [
        ("icon: as committed", icon, None),
        ("icon: one pixel at alpha 254", patched(icon, alpha_of_first_pixel, b"\xfe"), "not opaque"),
        ("icon: one mask bit set", patched(icon, FILE_BYTES - 1, b"\x01"), "AND mask"),
        ("icon: biSizeImage 0", patched(icon, IMAGE_OFFSET + 20, b"\0\0\0\0"), "biSizeImage"),
        ("icon: entry width 255", patched(icon, 6, b"\xff"), "entry width"),
        ("icon: image is PNG", patched(icon, IMAGE_OFFSET, b"\x89PNG\r\n\x1a\n"), "PNG"),
        ("icon: one byte short", icon[:-1], "1,081,405 bytes"),
        ("icon: one byte over", icon + b"\0", "1,081,407 bytes"),
    ]


def group_cases(icon):
    # The group is the file's directory with the image offset replaced by the image id.
    group = icon[:18] + struct.pack("<H", 1)
    return [
        ("group: from the icon file", group, None),
        ("group: image id 2", patched(group, 18, b"\x02\x00"), "image id"),
        ("group: 16 bits per pixel", patched(group, 12, b"\x10\x00"), "bits per pixel"),
        ("group: image size one less", patched(group, 14, struct.pack("<I", 1081383)), "image size"),
        ("group: trailing byte", group + b"\0", "21 bytes"),
    ]


def manifest_cases(manifest):
    amd64 = manifest.replace(b'processorArchitecture="x86"', b'processorArchitecture="amd64"')
    return [
        ("manifest: as committed", manifest, "x86", None),
        ("manifest: amd64 copy", amd64, "amd64", None),
        ("manifest: x86 in an amd64 build", manifest, "amd64", "processorArchitecture='x86', expected 'amd64'"),
        ("manifest: one amd64 attribute left x86",
         replaced(manifest, b'processorArchitecture="x86"', b'processorArchitecture="amd64"'),
         "amd64", "dependentAssembly/assemblyIdentity has processorArchitecture='x86'"),
        ("manifest: LF at the end", manifest + b"\n", "x86", "LF"),
        ("manifest: CR LF inside", replaced(manifest, b"><dependency>", b">\r\n<dependency>"), "x86", "CR"),
        ("manifest: byte-order mark", b"\xef\xbb\xbf" + manifest, "x86", "byte-order mark"),
        ("manifest: standalone no", replaced(manifest, b'standalone="yes"', b'standalone="no"'), "x86",
         "does not start"),
        ("manifest: requested execution level",
         replaced(manifest, b"</assembly>", b'<trustInfo xmlns="urn:schemas-microsoft-com:asm.v3"/>'
                  b"</assembly>"), "x86", "manifest assembly holds"),
        ("manifest: comment inside", replaced(manifest, b"<dependency>", b"<!--x--><dependency>"), "x86",
         "comment or processing instruction"),
        ("manifest: own name empty", replaced(manifest, b'name="Brindlemoor.Launcher"', b'name=""'), "x86",
         "empty name"),
        ("manifest: comment after the root", manifest + b"<!--x-->", "x86", "does not end"),
        ("manifest: own version 5.2.0.1", replaced(manifest, b'"5.2.0.0"', b'"5.2.0.1"'), "x86",
         "version='5.2.0.1', expected '5.2.0.0'"),
        ("manifest: other token", replaced(manifest, b"6595b64144ccf1df", b"6595b64144ccf1de"), "x86",
         "publicKeyToken='6595b64144ccf1de'"),
        ("manifest: no language", replaced(manifest, b' language="*"', b""), "x86", "lacks language='*'"),
        ("manifest: extra attribute", replaced(manifest, b'type="win32"/>', b'type="win32" x="1"/>'), "x86",
         "unexpected attribute x='1'"),
        ("manifest: other namespace", replaced(manifest, b"asm.v1", b"asm.v3"), "x86", "where assembly belongs"),
        ("manifest: cut short", manifest[:-3], "x86", "well-formed"),
    ]


def utf16(text):
    return text.encode("utf-16-le")


def version_cases(block):
    signature = block.index(struct.pack("<I", 0xFEEF04BD))
    return [
        ("version: as built", block, None),
        ("version: debug flag", patched(block, signature + 28, struct.pack("<I", 1)), "file flags is"),
        ("version: file version 1.0.0.1", patched(block, signature + 12, struct.pack("<I", 1)),
         "file version LS"),
        ("version: other OS", patched(block, signature + 32, struct.pack("<I", 0x40004)), "file OS"),
        ("version: one character of Comments", replaced(block, utf16("\u9009"), utf16("\u9008")),
         "'Comments' is"),
        ("version: key renamed", replaced(block, utf16("Comments"), utf16("Commentz")), "string keys"),
        ("version: en-US table", replaced(block, utf16("080404B0"), utf16("040904B0")), "tables"),
        ("version: translation code page 1252",
         replaced(block, struct.pack("<HH", 0x0804, 1200), struct.pack("<HH", 0x0804, 1252)), "VarFileInfo"),
        ("version: length past the end", patched(block, 0, struct.pack("<H", len(block) + 4)), "length"),
    ]


def main(argv):
    if len(argv) not in (3, 4):
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    with open(argv[1], "rb") as f:
        icon = f.read()
    with open(argv[2], "rb") as f:
        manifest = f.read()
    cases = [(name, lambda d=data: icon_faults(d), want) for name, data, want in icon_cases(icon)]
    cases += [(name, lambda d=data: group_faults(d), want) for name, data, want in group_cases(icon)]
    cases += [(name, lambda d=data, a=arch: manifest_faults(d, a), want)
              for name, data, arch, want in manifest_cases(manifest)]
    if len(argv) == 4:
        found = resources(pefile.PE(argv[3]))
        block = next(iter(found.get((RT_VERSION, 1), {0: b""}).values()))
        cases += [(name, lambda d=data: version_faults(d), want) for name, data, want in version_cases(block)]

    failed = 0
    for name, run, want in cases:
        faults = run()
        if want is None:
            ok = not faults
        else:
            ok = any(want in fault for fault in faults)
        if not ok:
            failed += 1
            expectation = "no fault" if want is None else f"a fault mentioning {want!r}"
            print(f"FAIL {name}: expected {expectation}, got {faults}")
        else:
            print(f"ok   {name}")
    print(f"{len(cases) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
