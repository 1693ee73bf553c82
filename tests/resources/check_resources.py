"""Checks the resources a launcher executable carries: icon 1, group 129, version 1, manifest 1, all zh-CN.

Usage: check_resources.py EXE ICON_FILE ARCH    (ARCH: x86 or amd64)
Exit status 1 with one line per fault.
"""
import struct
import sys
import xml.etree.ElementTree as ET

import pefile

from check_icon import IMAGE_BYTES, IMAGE_OFFSET

LANG_ZH_CN = 0x0804
RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
EXPECTED_RESOURCES = {(RT_ICON, 1), (RT_GROUP_ICON, 129), (RT_VERSION, 1), (RT_MANIFEST, 1)}
MACHINES = {"x86": 0x14C, "amd64": 0x8664}
SUBSYSTEM_WINDOWS_GUI = 2

# (field, struct format, expected) of the 20-byte group: one entry pointing at image 1.
GROUP_FIELDS = [
    ("reserved", "<H", 0), ("type", "<H", 1), ("count", "<H", 1),
    ("width", "<B", 0), ("height", "<B", 0), ("colour count", "<B", 0), ("entry reserved", "<B", 0),
    ("planes", "<H", 1), ("bits per pixel", "<H", 32), ("image size", "<I", IMAGE_BYTES),
    ("image id", "<H", 1),
]

FIXED_FILE_INFO = [  # VS_FIXEDFILEINFO, 13 DWORDs
    ("signature", 0xFEEF04BD), ("struct version", 0x00010000),
    ("file version MS", 0x00010000), ("file version LS", 0), ("product version MS", 0x00010000),
    ("product version LS", 0), ("file flags mask", 0), ("file flags", 0),
    ("file OS (VOS__WINDOWS32)", 4), ("file type (VFT_APP)", 1), ("file subtype", 0),
    ("file date MS", 0), ("file date LS", 0),
]

DESCRIPTION = "Brindlemoor \u542f\u52a8\u5668"  # Brindlemoor 启动器
STRINGS = [
    ("FileVersion", "1.0.0.0"),
    ("FileDescription", DESCRIPTION),
    ("ProductName", DESCRIPTION),
    ("ProductVersion", "1.0.0.0"),
    ("LegalCopyright", "\u00a9 Brindlemoor \u542f\u52a8\u5668\u5f00\u53d1\u7ec4"),  # © Brindlemoor 启动器开发组
    # 选择游戏难度并启动 Brindlemoor
    ("Comments", "\u9009\u62e9\u6e38\u620f\u96be\u5ea6\u5e76\u542f\u52a8 Brindlemoor"),
]
STRING_TABLE_KEY = "080404B0"
TRANSLATION = struct.pack("<HH", LANG_ZH_CN, 1200)

XML_DECLARATION = b'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
ASM_V1 = "{urn:schemas-microsoft-com:asm.v1}"
COMMON_CONTROLS = {
    "type": "win32", "name": "Microsoft.Windows.Common-Controls", "version": "6.0.0.0",
    "publicKeyToken": "6595b64144ccf1df", "language": "*",
}


class Fault(Exception):
    """A structure too broken to read further."""


def resources(pe):
    """Returns {(type, name): {lang: bytes}} for every resource in the executable."""
    found = {}
    root = getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None)
    for rtype in root.entries if root else []:
        type_key = rtype.id if rtype.name is None else str(rtype.name)
        for rname in rtype.directory.entries:
            name_key = rname.id if rname.name is None else str(rname.name)
            for rlang in rname.directory.entries:
                entry = rlang.data.struct
                found.setdefault((type_key, name_key), {})[rlang.id] = pe.get_data(
                    entry.OffsetToData, entry.Size)
    return found


def group_faults(data):
    if len(data) != 20:
        return [f"group 129 is {len(data)} bytes, expected 20"]
    faults, offset = [], 0
    for name, fmt, expected in GROUP_FIELDS:
        (actual,) = struct.unpack_from(fmt, data, offset)
        if actual != expected:
            faults.append(f"group 129 {name} at offset {offset} is {actual}, expected {expected}")
        offset += struct.calcsize(fmt)
    return faults


def icon_image_faults(image, icon_file):
    expected = icon_file[IMAGE_OFFSET:]
    if image == expected:
        return []
    differ = next((i for i, (a, b) in enumerate(zip(image, expected)) if a != b),
                  min(len(image), len(expected)))
    return [f"icon 1 ({len(image):,} bytes) differs from the icon file's image "
            f"({len(expected):,} bytes) first at image byte {differ}"]


def align4(n):
    return (n + 3) & ~3


def read_node(buf, offset, end):
    """Reads one version-block node at offset: (key, wType, value bytes, children start, node end)."""
    if end - offset < 6:
        raise Fault(f"version node at {offset} runs past its parent's end {end}")
    length, value_length, value_type = struct.unpack_from("<HHH", buf, offset)
    if length < 6 or length > end - offset:
        raise Fault(f"version node at {offset} has length {length}, room for {end - offset}")
    node_end = offset + length
    key_end = offset + 6
    while True:
        if node_end - key_end < 2:
            raise Fault(f"version node at {offset} has an unterminated key")
        if buf[key_end:key_end + 2] == b"\0\0":
            break
        key_end += 2
    key = buf[offset + 6:key_end].decode("utf-16-le")
    value_start = align4(key_end + 2)
    value_bytes = value_length * 2 if value_type == 1 else value_length
    if value_bytes > node_end - min(value_start, node_end):
        raise Fault(f"version node {key!r} value of {value_bytes} bytes runs past its end")
    value = buf[value_start:value_start + value_bytes]
    return key, value_type, value, min(align4(value_start + value_bytes), node_end), node_end


def children(buf, start, end):
    nodes = []
    while start < end:
        node = read_node(buf, start, end)
        nodes.append(node)
        start = align4(node[4])
    return nodes


def version_faults(buf):
    try:
        key, _, value, kids_start, end = read_node(buf, 0, len(buf))
        if key != "VS_VERSION_INFO":
            return [f"version block key is {key!r}, expected 'VS_VERSION_INFO'"]
        if len(value) != 52:
            return [f"VS_FIXEDFILEINFO is {len(value)} bytes, expected 52"]
        faults = [f"fixed file info {name} is 0x{actual:08x}, expected 0x{expected:08x}"
                  for (name, expected), actual in zip(FIXED_FILE_INFO, struct.unpack("<13I", value))
                  if actual != expected]
        blocks = children(buf, kids_start, end)
        names = [b[0] for b in blocks]
        if sorted(names) != ["StringFileInfo", "VarFileInfo"]:
            return faults + [f"version block holds {names}, expected StringFileInfo and VarFileInfo"]
        for name, _, _, start, stop in blocks:
            if name == "StringFileInfo":
                faults += string_file_info_faults(buf, start, stop)
            else:
                faults += var_file_info_faults(buf, start, stop)
        return faults
    except Fault as fault:
        return [str(fault)]


def string_file_info_faults(buf, start, stop):
    tables = children(buf, start, stop)
    if [t[0] for t in tables] != [STRING_TABLE_KEY]:
        return [f"StringFileInfo holds tables {[t[0] for t in tables]}, expected ['{STRING_TABLE_KEY}']"]
    faults, strings = [], []
    for key, value_type, value, _, _ in children(buf, tables[0][3], tables[0][4]):
        if value_type != 1:
            faults.append(f"string {key!r} is stored as binary (wType {value_type}), expected text")
        text = value.decode("utf-16-le", errors="replace")
        if not text.endswith("\0"):
            faults.append(f"string {key!r} lacks its terminating NUL")
        strings.append((key, text[:-1] if text.endswith("\0") else text))
    if [k for k, _ in strings] != [k for k, _ in STRINGS]:
        faults.append(f"string keys are {[k for k, _ in strings]}, expected exactly {[k for k, _ in STRINGS]}")
    for (key, actual), (expected_key, expected) in zip(strings, STRINGS):
        if key == expected_key and actual != expected:
            faults.append(f"string {key!r} is {actual!r}, expected {expected!r}")
    return faults


def var_file_info_faults(buf, start, stop):
    entries = children(buf, start, stop)
    if [(k, v) for k, _, v, _, _ in entries] != [("Translation", TRANSLATION)]:
        shown = [(k, v.hex()) for k, _, v, _, _ in entries]
        return [f"VarFileInfo holds {shown}, expected one Translation {TRANSLATION.hex()} (0x0804, 1200)"]
    return []


def manifest_faults(data, arch):
    """Returns one message per way in which data is not the launcher's manifest for arch."""
    faults = []
    if data.startswith(b"\xef\xbb\xbf"):
        faults.append("manifest starts with a UTF-8 byte-order mark")
        data = data[3:]
    for byte, name in ((b"\r", "CR"), (b"\n", "LF")):
        if byte in data:
            faults.append(f"manifest holds a {name} at byte {data.index(byte)}; it must be one line")
    # Whatever lies outside the root element never reaches the tree below: check it here.
    if not data.startswith(XML_DECLARATION + b"<assembly "):
        faults.append(f"manifest does not start with {XML_DECLARATION.decode()}<assembly ")
    if not data.endswith(b"</assembly>"):
        faults.append("manifest does not end with </assembly>")
    try:
        data.decode("utf-8")
        builder = ET.TreeBuilder(insert_comments=True, insert_pis=True)
        parser = ET.XMLParser(target=builder)
        parser.feed(data)
        root = parser.close()
    except (UnicodeDecodeError, ET.ParseError) as error:
        return faults + [f"manifest is not well-formed UTF-8 XML: {error}"]

    def expect(element, path, attributes, child_tags):
        """Checks one element's tag, exact attributes, lack of text and child tags; returns its children."""
        tag = path.rsplit("/", 1)[-1]
        if element.tag != ASM_V1 + tag:
            faults.append(f"manifest has {element.tag!r} where {path} belongs (namespace {ASM_V1[1:-1]})")
            return []
        actual = element.attrib
        for name, value in attributes.items():
            if name not in actual:
                faults.append(f"manifest {path} lacks {name}={value!r}")
            elif value is not None and actual[name] != value:
                faults.append(f"manifest {path} has {name}={actual[name]!r}, expected {value!r}")
            elif not actual[name]:
                faults.append(f"manifest {path} has an empty {name}")
        for name in actual.keys() - attributes.keys():
            faults.append(f"manifest {path} has an unexpected attribute {name}={actual[name]!r}")
        for text, where in ((element.text, "inside it"), (element.tail, "after it")):
            if text:
                faults.append(f"manifest {path} has text {where}: {text!r}")
        kids = list(element)
        tags = [k.tag.replace(ASM_V1, "") if isinstance(k.tag, str) else "comment or processing instruction"
                for k in kids]
        if tags != child_tags:
            faults.append(f"manifest {path} holds {tags}, expected {child_tags}")
            return []
        return kids

    # name None: the launcher's own name is free, but must be there and not empty.
    kids = expect(root, "assembly", {"manifestVersion": "1.0"}, ["assemblyIdentity", "dependency"])
    if kids:
        expect(kids[0], "assembly/assemblyIdentity", {"name": None, "processorArchitecture": arch,
                                                      "version": "5.2.0.0", "type": "win32"}, [])
        for dependent in expect(kids[1], "assembly/dependency", {}, ["dependentAssembly"]):
            for identity in expect(dependent, "assembly/dependency/dependentAssembly", {},
                                   ["assemblyIdentity"]):
                expect(identity, "assembly/dependency/dependentAssembly/assemblyIdentity",
                       dict(COMMON_CONTROLS, processorArchitecture=arch), [])
    return faults


def resource_faults(pe, icon_file, arch):
    faults = []
    if pe.FILE_HEADER.Machine != MACHINES[arch]:
        faults.append(f"machine is 0x{pe.FILE_HEADER.Machine:x}, expected 0x{MACHINES[arch]:x} ({arch})")
    if pe.OPTIONAL_HEADER.Subsystem != SUBSYSTEM_WINDOWS_GUI:
        faults.append(f"subsystem is {pe.OPTIONAL_HEADER.Subsystem}, expected 2 (Windows GUI)")
    found = resources(pe)
    for key in sorted(set(found) - EXPECTED_RESOURCES, key=str):
        faults.append(f"unexpected resource type {key[0]} name {key[1]}")
    for key in sorted(EXPECTED_RESOURCES - set(found)):
        faults.append(f"missing resource type {key[0]} name {key[1]}")
    for key in sorted(set(found) & EXPECTED_RESOURCES):
        langs = sorted(found[key])
        if langs != [LANG_ZH_CN]:
            faults.append(f"resource type {key[0]} name {key[1]} has languages "
                          f"{[hex(lang) for lang in langs]}, expected only 0x804")
    data = {key: next(iter(langs.values())) for key, langs in found.items()}
    checks = [
        ((RT_ICON, 1), lambda d: icon_image_faults(d, icon_file)),
        ((RT_GROUP_ICON, 129), group_faults),
        ((RT_VERSION, 1), version_faults),
        ((RT_MANIFEST, 1), lambda d: manifest_faults(d, arch)),
    ]
    for key, check in checks:
        if key in data:
            faults += check(data[key])
    return faults


def main(argv):
    if len(argv) != 4 or argv[3] not in MACHINES:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    exe, icon, arch = argv[1:]
    with open(icon, "rb") as f:
        icon_file = f.read()
    faults = resource_faults(pefile.PE(exe), icon_file, arch)
    for fault in faults:
        print(f"{exe}: {fault}")
    if not faults:
        print(f"{exe}: resources OK ({arch})")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
