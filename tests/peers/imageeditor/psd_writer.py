#!/usr/bin/python3
"""Writes a small PSD file from a JSON description, then reads it back with
Debian's psd-tools to make sure a real PSD reader sees the same facts.

    psd_writer.py SPEC.json OUT.psd

SPEC (UTF-8 JSON):
  {"width": 40, "height": 30, "resolution": 150,
   "layers": [                      # top layer first, as the editor lists them
     {"name": "标题", "opacity": 128, "fill": 200, "blend": "mul ",
      "hidden": false, "bounds": [left, top, right, bottom],
      "luni": true,                 # write the Unicode name block (default)
      "section": 1,                 # a group record (1 open, 2 closed, 3 divider)
      "text": {"contents": "你好", "font": "SimHei", "size": 24.0,
               "color": [255, 0, 0], "scale": 1.0}}]}

Written from Adobe's published PSD layout (version 1): header, empty colour
mode data, a resolution resource, the layer records with their extra data
and tagged blocks ('luni', 'iOpa', 'lsct', 'TySh' with a descriptor and
engine data), raw channel data (opaque layers) and a raw merged image.
Exit status 0 when psd-tools agrees, 1 with a message otherwise.
"""
import json
import struct
import sys


def pascal(name_bytes, pad):
    name_bytes = name_bytes[:255]
    data = bytes([len(name_bytes)]) + name_bytes
    while len(data) % pad:
        data += b"\0"
    return data


def unicode_string(text):
    units = text.encode("utf-16-be")
    return struct.pack(">I", len(units) // 2) + units


def class_id(key):
    key = key.encode("ascii")
    if len(key) == 4:
        return struct.pack(">I", 0) + key
    return struct.pack(">I", len(key)) + key


def descriptor(name, cls, items):
    out = unicode_string(name) + class_id(cls) + struct.pack(">I", len(items))
    for key, ostype, value in items:
        out += class_id(key) + ostype.encode("ascii") + value
    return out


def engine_string(text):
    raw = b"\xfe\xff" + text.encode("utf-16-be")
    raw = raw.replace(b"\\", b"\\\\").replace(b"(", b"\\(").replace(b")", b"\\)")
    return b"(" + raw + b")"


def engine_data(text, font, size, color):
    r, g, b = (c / 255.0 for c in color)
    contents = text + "\r"
    return (
        b"\n\n<<\n\t/EngineDict\n\t<<\n\t\t/Editor\n\t\t<<\n\t\t\t/Text " + engine_string(contents) + b"\n\t\t>>\n"
        b"\t\t/StyleRun\n\t\t<<\n\t\t\t/DefaultRunData\n\t\t\t<<\n\t\t\t\t/StyleSheet\n\t\t\t\t<<\n"
        b"\t\t\t\t\t/StyleSheetData\n\t\t\t\t\t<<\n\t\t\t\t\t>>\n\t\t\t\t>>\n\t\t\t>>\n"
        b"\t\t\t/RunArray [\n\t\t\t<<\n\t\t\t\t/StyleSheet\n\t\t\t\t<<\n\t\t\t\t\t/StyleSheetData\n\t\t\t\t\t<<\n"
        b"\t\t\t\t\t\t/Font 1\n\t\t\t\t\t\t/FontSize " + ("%.1f" % size).encode() + b"\n"
        b"\t\t\t\t\t\t/FauxBold false\n\t\t\t\t\t\t/AutoLeading true\n"
        b"\t\t\t\t\t\t/FillColor\n\t\t\t\t\t\t<<\n\t\t\t\t\t\t\t/Type 1\n\t\t\t\t\t\t\t/Values [ 1.0 "
        + ("%.5f %.5f %.5f" % (r, g, b)).encode() + b" ]\n\t\t\t\t\t\t>>\n"
        b"\t\t\t\t\t>>\n\t\t\t\t>>\n\t\t\t>>\n\t\t\t]\n"
        b"\t\t\t/RunLengthArray [ " + str(len(contents)).encode() + b" ]\n\t\t\t/IsJoinable 1\n\t\t>>\n\t>>\n"
        b"\t/ResourceDict\n\t<<\n\t\t/FontSet [\n"
        b"\t\t<<\n\t\t\t/Name " + engine_string("AdobeInvisFont") + b"\n\t\t\t/Script 0\n\t\t\t/FontType 0\n\t\t\t/Synthetic 0\n\t\t>>\n"
        b"\t\t<<\n\t\t\t/Name " + engine_string(font) + b"\n\t\t\t/Script 0\n\t\t\t/FontType 1\n\t\t\t/Synthetic 0\n\t\t>>\n"
        b"\t\t]\n\t>>\n>>"
    )


def type_tool(spec, bounds):
    text = spec.get("text", {})
    contents = text.get("contents", "")
    scale = text.get("scale", 1.0)
    data = engine_data(contents, text.get("font", "SimSun"), text.get("size", 12.0), text.get("color", [0, 0, 0]))
    bounds_desc = descriptor("", "bounds", [
        ("Left", "UntF", b"#Pnt" + struct.pack(">d", bounds[0])),
        ("Top ", "UntF", b"#Pnt" + struct.pack(">d", bounds[1])),
        ("Rght", "UntF", b"#Pnt" + struct.pack(">d", bounds[2])),
        ("Btom", "UntF", b"#Pnt" + struct.pack(">d", bounds[3])),
    ])
    items = [
        ("Txt ", "TEXT", unicode_string(contents + "\0")),
        ("textGridding", "enum", class_id("textGridding") + class_id("None")),
        ("Ornt", "enum", class_id("Ornt") + class_id("Hrzn")),
        ("AntA", "enum", class_id("Annt") + class_id("antiAliasSharp")),
        ("bounds", "Objc", bounds_desc),
        ("TextIndex", "long", struct.pack(">i", 0)),
        ("EngineData", "tdta", struct.pack(">I", len(data)) + data),
    ]
    out = struct.pack(">H6d", 1, scale, 0.0, 0.0, scale, float(bounds[0]), float(bounds[1]))
    out += struct.pack(">HI", 50, 16) + descriptor("", "TxLr", items)
    warp = descriptor("", "warp", [
        ("warpStyle", "enum", class_id("warpStyle") + class_id("warpNone")),
        ("warpValue", "doub", struct.pack(">d", 0.0)),
        ("warpPerspective", "doub", struct.pack(">d", 0.0)),
        ("warpPerspectiveOther", "doub", struct.pack(">d", 0.0)),
        ("warpRotate", "enum", class_id("Ornt") + class_id("Hrzn")),
    ])
    out += struct.pack(">HI", 1, 16) + warp
    out += struct.pack(">4i", 0, 0, 0, 0)
    return out


def tagged(key, data):
    while len(data) % 4:
        data += b"\0"
    return b"8BIM" + key.encode("ascii") + struct.pack(">I", len(data)) + data


def layer_record(layer):
    left, top, right, bottom = layer.get("bounds", [0, 0, 0, 0])
    w, h = max(right - left, 0), max(bottom - top, 0)
    channels = [-1, 0, 1, 2]
    rec = struct.pack(">4i", top, left, bottom, right)
    rec += struct.pack(">H", len(channels))
    for c in channels:
        rec += struct.pack(">hI", c, 2 + w * h)
    flags = 0x02 if layer.get("hidden") else 0
    rec += b"8BIM" + layer.get("blend", "norm").encode("ascii")
    rec += struct.pack(">BBBB", layer.get("opacity", 255), 0, flags, 0)
    name = layer.get("name", "")
    extra = struct.pack(">I", 0) + struct.pack(">I", 0)
    extra += pascal(name.encode("gbk"), 4)
    if layer.get("luni", True):
        extra += tagged("luni", unicode_string(name))
    if "fill" in layer:
        extra += tagged("iOpa", bytes([layer["fill"]]))
    if "section" in layer:
        extra += tagged("lsct", struct.pack(">I", layer["section"]))
    if "text" in layer:
        extra += tagged("TySh", type_tool(layer, layer.get("bounds", [0, 0, 0, 0])))
    rec += struct.pack(">I", len(extra)) + extra
    # Raw data: opaque everywhere (transparency 255), black.
    image = b"".join(struct.pack(">H", 0) + (b"\xff" if c == -1 else b"\0") * (w * h) for c in channels)
    return rec, image


def write_psd(spec, path):
    width, height = spec["width"], spec["height"]
    out = b"8BPS" + struct.pack(">H6xHIIHH", 1, 3, height, width, 8, 3)
    out += struct.pack(">I", 0)  # colour mode data
    res = spec.get("resolution", 72)
    fixed = int(round(res * 65536))
    resource = struct.pack(">IHHIHH", fixed, 1, 1, fixed, 1, 1)
    resources = b"8BIM" + struct.pack(">H", 0x03ED) + b"\0\0" + struct.pack(">I", len(resource)) + resource
    out += struct.pack(">I", len(resources)) + resources
    layers = list(reversed(spec.get("layers", [])))  # bottom first in the file
    if layers:
        records, images = b"", b""
        for layer in layers:
            rec, image = layer_record(layer)
            records += rec
            images += image
        info = struct.pack(">h", len(layers)) + records + images
        if len(info) % 2:
            info += b"\0"
        layer_info = struct.pack(">I", len(info)) + info
        mask = layer_info + struct.pack(">I", 0)
        out += struct.pack(">I", len(mask)) + mask
    else:
        out += struct.pack(">I", 0)
    out += struct.pack(">H", 0) + bytes(3 * width * height)
    with open(path, "wb") as f:
        f.write(out)


def check(spec, path):
    from psd_tools import PSDImage
    from psd_tools.constants import Resource, Tag

    psd = PSDImage.open(path)
    problems = []

    def expect(what, got, want):
        if got != want:
            problems.append("%s: psd-tools reads %r, expected %r" % (what, got, want))

    expect("width", psd.width, spec["width"])
    expect("height", psd.height, spec["height"])
    info = psd.image_resources.get_data(Resource.RESOLUTION_INFO)
    expect("resolution", info.horizontal / 65536.0, float(spec.get("resolution", 72)))
    # Group records and dividers are not layers; psd-tools nests the layers
    # of a group, so take every leaf (it lists them bottom first).
    leaves = [l for l in psd.descendants() if not l.is_group()]
    leaves.reverse()
    wanted = [l for l in spec.get("layers", []) if "section" not in l]
    expect("layer count", len(leaves), len(wanted))
    for layer, want in zip(leaves, wanted):
        n = want.get("name", "")
        if want.get("luni", True):
            expect(n + " name", layer.name, n)
        expect(n + " opacity", layer.opacity, want.get("opacity", 255))
        expect(n + " visible", layer.visible, not want.get("hidden", False))
        bounds = want.get("bounds", [0, 0, 0, 0])
        expect(n + " bbox", tuple(layer._record.left for _ in [0]) + (layer._record.top, layer._record.right,
                                                                       layer._record.bottom), tuple(bounds))
        expect(n + " blend key", layer._record.blend_mode.value, want.get("blend", "norm").encode("ascii"))
        if "fill" in want:
            expect(n + " fill", layer.tagged_blocks.get_data(Tag.BLEND_FILL_OPACITY), want["fill"])
        if "text" in want:
            t = want["text"]
            expect(n + " kind", layer.kind, "type")
            expect(n + " text", layer.text.rstrip("\0"), t.get("contents", ""))
            run = layer.engine_dict["StyleRun"]["RunArray"][0]["StyleSheet"]["StyleSheetData"]
            font = layer.resource_dict["FontSet"][run["Font"]]["Name"].value
            expect(n + " font", font, t.get("font", "SimSun"))
            expect(n + " size", float(run["FontSize"]), float(t.get("size", 12.0)))
    if problems:
        print("\n".join(problems))
        return False
    return True


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    with open(sys.argv[1], encoding="utf-8") as f:
        spec = json.load(f)
    write_psd(spec, sys.argv[2])
    return 0 if check(spec, sys.argv[2]) else 1


if __name__ == "__main__":
    sys.exit(main())
