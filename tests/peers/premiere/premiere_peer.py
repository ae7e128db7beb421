#!/usr/bin/env python3
"""Premiere project and title files for the Premiere grader's tests, and an
independent reading of any XML file.

  premiere_peer.py project OUT JSON   writes a project file from a JSON
                                      description
  premiere_peer.py title OUT JSON     writes a title file likewise
  premiere_peer.py dump FILE     one line per element in document order:
                                 tag, child count, attributes, text

Project: the root element's children are the numbered objects (object k is
child k); a reference element names its object in its first attribute
(ObjectRef), a list entry in its second (Index, ObjectRef). Times are ticks.
Description (every key optional):
  items: [{name, path}]                 imported media (project items)
  clips: [{name, item, track, start, end, head, tail, effects}]
         item: index into items; head/tail: index into transitions
         effects: [{name, params: [{name, value, int, current}]}]
  transitions: [{name, track, start, end, alignment, props: {child: text}}]
Title: text, alignment, vertical, caps_on, underline, font, effect_type,
slant, height, caps_size, opacity, fill [r, g, b], other_fill [r, g, b].
Either file: encoding "utf-8" (the default), "utf-16" (little-endian with
its byte-order mark, as Premiere saves titles), "utf-16-le" (no mark),
"utf-16-be" (no mark) or any encoding Python knows ("cp1252", "latin-1").
"""
import json
import re
import sys
import xml.dom.minidom
import xml.etree.ElementTree as ET


def sub(parent, tag, text=None, **attrs):
    e = ET.SubElement(parent, tag, attrs)
    if text is not None:
        e.text = str(text)
    return e


def ref(parent, tag, number):
    return sub(parent, tag, ObjectRef=str(number))


def entry(parent, tag, index, number):
    # The list entry's second attribute is the object number.
    e = ET.SubElement(parent, tag)
    e.set("Index", str(index))
    e.set("ObjectRef", str(number))
    return e


class Objects:
    def __init__(self):
        self.elements = []

    def new(self, tag):
        number = len(self.elements)
        e = ET.Element(tag, {"ObjectID": str(number)})
        self.elements.append(e)
        return number, e


def write_project(desc, out):
    objs = Objects()
    objs.new("ProjectSettings")
    _, project = objs.new("Project")
    root_bin, bin_e = objs.new("BinProjectItem")
    ref(project, "RootProjectItem", root_bin)
    node = sub(sub(bin_e, "ProjectItem"), "Node")
    children = sub(node, "Children")
    item_clips = []
    for i, item in enumerate(desc.get("items", [])):
        pi_n, pi = objs.new("ClipProjectItem")
        entry(children, "Item", i, pi_n)
        sub(sub(pi, "ProjectItem"), "Name", item["name"])
        mc_n, mc = objs.new("MasterClip")
        ref(pi, "MasterClip", mc_n)
        sub(mc, "Name", item["name"])
        clip_n, clip = objs.new("VideoClip")
        entry(sub(mc, "Clips"), "Clip", 0, clip_n)
        src_n, src = objs.new("VideoMediaSource")
        ref(sub(clip, "Clip"), "Source", src_n)
        media_n, media = objs.new("Media")
        ref(sub(src, "MediaSource"), "Media", media_n)
        sub(media, "FilePath", item["path"])
        item_clips.append(clip_n)

    # Transitions first get their numbers, so clips can refer to them.
    transitions = []
    for t in desc.get("transitions", []):
        n, e = objs.new("VideoTransitionTrackItem")
        tti = sub(e, "TransitionTrackItem")
        ti = sub(tti, "TrackItem")
        sub(ti, "Start", t["start"])
        sub(ti, "End", t["end"])
        sub(ti, "TrackIndex", t.get("track", 0))
        sub(tti, "DisplayName", t["name"])
        sub(tti, "Alignment", t.get("alignment", 0))
        for k, v in t.get("props", {}).items():
            sub(e, k, v)
        transitions.append(n)

    for c in desc.get("clips", []):
        sc_n, sc = objs.new("SubClip")
        sub(sc, "Name", c["name"])
        ref(sc, "Clip", item_clips[c["item"]] if "item" in c else 0)
        chain_n, chain = objs.new("VideoComponentChain")
        comps = sub(sub(chain, "ComponentChain"), "Components")
        for j, fx in enumerate(c.get("effects", [])):
            fx_n, fx_e = objs.new("VideoFilterComponent")
            entry(comps, "Component", j, fx_n)
            comp = sub(fx_e, "Component")
            sub(comp, "DisplayName", fx["name"])
            params = sub(comp, "Params")
            for k, p in enumerate(fx.get("params", [])):
                p_n, p_e = objs.new("VideoComponentParam")
                entry(params, "Param", k, p_n)
                sub(p_e, "Name", p["name"])
                value = str(p.get("value", "0"))
                if p.get("int"):
                    # An integer field: five characters before the digits.
                    value = "     " + value
                sub(p_e, "StartKeyframe", "-91445760000000000," + value + ",0,0,0.,0.,0.,0.")
                sub(p_e, "CurrentValue", p.get("current", p.get("value", "0")))
        n, e = objs.new("VideoClipTrackItem")
        cti = sub(e, "ClipTrackItem")
        ref(sub(cti, "ComponentOwner"), "Components", chain_n)
        ti = sub(cti, "TrackItem")
        sub(ti, "Start", c["start"])
        sub(ti, "End", c["end"])
        sub(ti, "TrackIndex", c.get("track", 0))
        ref(cti, "SubClip", sc_n)
        if c.get("head") is not None:
            ref(cti, "HeadTransition", transitions[c["head"]])
        if c.get("tail") is not None:
            ref(cti, "TailTransition", transitions[c["tail"]])

    root = ET.Element("PremiereData", {"Version": "1"})
    root.extend(objs.elements)
    save(root, out, desc.get("encoding", "utf-8"))


def write_title(d, out):
    root = ET.Element("Title")
    layout = sub(sub(root, "InscriberLayouts"), "Layout")
    layer = sub(sub(layout, "Layers"), "Layer")
    line = sub(sub(sub(layer, "TextPage"), "TextChain"), "TextLine")
    sub(line, "TRString", d.get("text", ""))
    sub(line, "Alignment", d.get("alignment", "0"))
    sub(sub(line, "BaseProperties"), "verticalText", d.get("vertical", "false"))
    rle = sub(line, "RunLengthEncodedCharacterAttributes")
    ca = ET.SubElement(rle, "CharacterAttributes")
    ca.set("RunCount", "1")
    ca.set("Index", "0")
    ca.set("StyleRef", "7")
    sub(sub(sub(layer, "MergeGroups"), "Group"), "opacity", d.get("opacity", 1))
    descs = sub(layout, "TextDescriptions")
    first = ET.SubElement(descs, "TextDescription", {"Reference": "1"})
    ts0 = sub(first, "TypeSpec")
    sub(ts0, "txSlant", d.get("slant", 0))
    sub(ts0, "txHeight", d.get("height", 24))
    sub(ts0, "txSCaps", d.get("caps_size", 0))
    styled = ET.SubElement(descs, "TextDescription", {"Reference": "7"})
    ts = sub(styled, "TypeSpec")
    sub(ts, "txSCapsOn", d.get("caps_on", "false"))
    sub(ts, "txUnderline", d.get("underline", "false"))
    sub(ts, "fifullName", d.get("font", "SimSun"))
    sub(sub(layout, "LayoutEffectInfo"), "EffectType", d.get("effect_type", 0))
    shader_list = sub(sub(sub(layout, "Styles"), "Style"), "ShaderList")
    for painting, shader in (("3", "9"), ("15", "4")):
        e = ET.SubElement(shader_list, "ShaderRef", {"PaintingRange": painting})
        sub(e, "shaderRef", shader)
    shaders = sub(layout, "Shaders")
    for reference, rgb in (("9", d.get("other_fill", [0, 0, 0])), ("4", d.get("fill", [255, 255, 255]))):
        s = sub(shaders, "Shader")
        sub(s, "cReference", reference)
        for k in range(12):
            sub(s, "filler%d" % k, k)
        colour = sub(s, "colorOption")
        for name, v in zip(("red", "green", "blue"), rgb):
            sub(colour, name, v)
    save(root, out, d.get("encoding", "utf-8"))


def save(root, out, encoding="utf-8"):
    ET.indent(root)
    declared = "UTF-16" if encoding.startswith("utf-16") else encoding.upper()
    text = '<?xml version="1.0" encoding="%s"?>\n' % declared
    text += ET.tostring(root, encoding="unicode") + "\n"
    with open(out, "wb") as f:
        f.write(text.encode(encoding))


def blank(text):
    return text is None or text.strip(" \t\r\n") == ""


def utf8_document(path):
    """The file as UTF-8 text: expat reads no double-byte encodings, so a
    document declared otherwise (GB2312, GBK) is decoded here first."""
    data = open(path, "rb").read()
    for mark, codec in ((b"\xef\xbb\xbf", "utf-8-sig"), (b"\xff\xfe", "utf-16"), (b"\xfe\xff", "utf-16"),
                        (b"<\0?\0", "utf-16-le"), (b"\0<\0?", "utf-16-be")):
        if data.startswith(mark):
            text = data.decode(codec)
            return re.sub(r'encoding="[^"]+"', 'encoding="UTF-8"', text, count=1).encode("utf-8")
    m = re.match(rb'<\?xml[^>]*encoding="([^"]+)"', data)
    if not m or m.group(1).lower() in (b"utf-8", b"utf8"):
        return data
    name = m.group(1).decode().lower()
    text = data.decode("gbk" if name in ("gb2312", "gbk") else name)
    return text.replace(m.group(1).decode(), "UTF-8", 1).encode("utf-8")


def dump(path):
    data = utf8_document(path)
    tree = ET.ElementTree(ET.fromstring(data))
    dom = xml.dom.minidom.parseString(data)
    dom_elements = dom.getElementsByTagName("*")
    out = []
    for e, d in zip(tree.getroot().iter(), dom_elements):
        count = sum(1 for c in d.childNodes
                    if not (c.nodeType == c.TEXT_NODE and blank(c.data)))
        attrs = ",".join("%s=%s" % (k, v) for k, v in e.attrib.items())
        text = "".join(t for t in e.itertext() if not blank(t))
        out.append("%s|%d|%s|%s" % (e.tag, count, attrs, text))
    sys.stdout.write("\n".join(out) + "\n")


def main():
    command = sys.argv[1]
    if command == "project":
        write_project(json.loads(sys.argv[3]), sys.argv[2])
    elif command == "title":
        write_title(json.loads(sys.argv[3]), sys.argv[2])
    elif command == "dump":
        dump(sys.argv[2])
    else:
        sys.exit(2)


if __name__ == "__main__":
    main()
