#!/usr/bin/python3
"""Debian's psd-tools as the reference reader of a PSD file: prints the
layer tree as the image editor shows it, in the same form as the C++ test
prints what the editor's automation objects report.

    psd_facts.py FILE.psd

One line per layer, top first, a set's layers after it one level deeper:
  LAYER depth art|set name(GBK hex) blend-key opacity(0-255) visible
        left top right bottom (of the non-transparent pixels; all 0 for a
        layer without any; a set: the union of its layers')
  LINKED name(GBK hex) linked names (GBK hex, sorted), when it has any:
        layers in one non-zero link group of the "Layer Group information"
        resource (0x0402, one id a layer record)
"""
import sys

from psd_tools import PSDImage
from psd_tools.constants import Resource


def pixel_bounds(layer):
    image = layer.topil()
    if image is None:
        return tuple(layer.bbox)
    if 'A' not in image.mode:
        return tuple(layer.bbox)
    box = image.getchannel('A').getbbox()
    if box is None:
        return (0, 0, 0, 0)
    return (layer.left + box[0], layer.top + box[1], layer.left + box[2], layer.top + box[3])


def union(boxes):
    boxes = [b for b in boxes if b[2] > b[0] and b[3] > b[1]]
    if not boxes:
        return (0, 0, 0, 0)
    return (min(b[0] for b in boxes), min(b[1] for b in boxes), max(b[2] for b in boxes), max(b[3] for b in boxes))


def main(path):
    psd = PSDImage.open(path)
    records = psd._record.layer_and_mask_information.layer_info.layer_records
    groups = psd.image_resources.get_data(Resource.LAYER_GROUP_INFO) or []
    lines, order = [], []

    def walk(group, depth):
        boxes = []
        for layer in reversed(list(group)):  # top first
            index = len(lines)
            lines.append(None)
            order.append(layer)
            if layer.is_group():
                box = walk(layer, depth + 1)
            else:
                box = pixel_bounds(layer)
            boxes.append(box)
            lines[index] = 'LAYER %d %s %s %s %d %d %d %d %d %d' % (
                depth, 'set' if layer.is_group() else 'art', layer.name.encode('gbk').hex(),
                layer._record.blend_mode.value.decode('ascii'), layer.opacity, 1 if layer.visible else 0, *box)
        return union(boxes)

    walk(psd, 0)
    group_of = {}
    for i, record in enumerate(records):
        if i < len(groups) and groups[i]:
            group_of[id(record)] = groups[i]
    for layer in order:
        g = group_of.get(id(layer._record))
        if not g:
            continue
        others = sorted(o.name.encode('gbk').hex() for o in order if o is not layer and group_of.get(id(o._record)) == g)
        if others:
            lines.append('LINKED %s %s' % (layer.name.encode('gbk').hex(), ' '.join(others)))
    print('\n'.join(lines))


main(sys.argv[1])
