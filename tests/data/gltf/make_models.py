#!/usr/bin/env python3
"""Writes the project's own glTF test models next to this script (see SOURCE.md):

marker.gltf  A flat arrow in the plane z = 0.5, its front towards +z: a white bar from x = -1
             to 1, a red tip pointing right (+x) and a green fin pointing up (+y, vertex
             colours). A second root node, "turned", is turned 90 degrees about +y and holds
             "tip" at (0, 0, 1), which the turn carries to (1, 0, 0).
arm.gltf     A square column 0.4 wide from y = 0 to y = 2 on two joints, "shoulder" at the
             origin and "elbow" at y = 1 (weights 1 below y = 1, half and half at it, 1 on the
             elbow above it), with two animations: "wave" rolls the shoulder about +z to 45
             degrees at 0.5 s and back at 1 s; "bend" turns the elbow about +x to 90 degrees at
             1 s and steps the shoulder up by 0.5 at 0.5 s.
"""
import base64
import json
import math
import os
import struct


def data_uri(blob):
    return "data:application/octet-stream;base64," + base64.b64encode(blob).decode()


class Buffer:
    """One buffer of tightly packed accessors."""

    def __init__(self):
        self.blob = b""
        self.views = []
        self.accessors = []

    def add(self, fmt, rows, type_, component=5126, target=None):
        data = b"".join(struct.pack("<" + fmt, *row) for row in rows)
        view = {"buffer": 0, "byteOffset": len(self.blob), "byteLength": len(data)}
        if target:
            view["target"] = target
        self.blob += data + b"\0" * (-len(data) % 4)
        self.views.append(view)
        accessor = {"bufferView": len(self.views) - 1, "componentType": component,
                    "count": len(rows), "type": type_}
        if type_ == "VEC3" and component == 5126:
            accessor["min"] = [min(r[i] for r in rows) for i in range(3)]
            accessor["max"] = [max(r[i] for r in rows) for i in range(3)]
        self.accessors.append(accessor)
        return len(self.accessors) - 1

    def document(self, extra):
        doc = {"asset": {"version": "2.0", "generator": "tests/data/gltf/make_models.py"},
               "buffers": [{"byteLength": len(self.blob), "uri": data_uri(self.blob)}],
               "bufferViews": self.views, "accessors": self.accessors}
        doc.update(extra)
        return doc


def quat(axis, degrees):
    h = math.radians(degrees) / 2
    return [axis[0] * math.sin(h), axis[1] * math.sin(h), axis[2] * math.sin(h), math.cos(h)]


def triangle_primitive(buf, points, material, colors=None):
    attributes = {"POSITION": buf.add("3f", points, "VEC3"),
                  "NORMAL": buf.add("3f", [(0, 0, 1)] * len(points), "VEC3")}
    if colors:
        attributes["COLOR_0"] = buf.add("4B", colors, "VEC4", component=5121)
        buf.accessors[-1]["normalized"] = True
    indices = buf.add("H", [(i,) for i in range(len(points))], "SCALAR", component=5123,
                      target=34963)
    return {"attributes": attributes, "indices": indices, "material": material}


def marker():
    buf = Buffer()
    bar = [(-1, -0.25, 0), (1, -0.25, 0), (1, 0.25, 0), (-1, -0.25, 0), (1, 0.25, 0), (-1, 0.25, 0)]
    tip = [(1, -0.5, 0), (1.5, 0, 0), (1, 0.5, 0)]
    fin = [(-0.25, 0.25, 0), (0.25, 0.25, 0), (0, 1, 0)]
    primitives = [triangle_primitive(buf, bar, 0), triangle_primitive(buf, tip, 1),
                  triangle_primitive(buf, fin, 0, colors=[(0, 255, 0, 255)] * 3)]
    return buf.document({
        "scene": 0,
        "scenes": [{"name": "marker", "nodes": [0, 1]}],
        "nodes": [{"name": "body", "mesh": 0, "translation": [0, 0, 0.5]},
                  {"name": "turned", "rotation": quat((0, 1, 0), 90), "children": [2]},
                  {"name": "tip", "translation": [0, 0, 1]}],
        "meshes": [{"name": "arrow", "primitives": primitives}],
        "materials": [{"name": "white", "pbrMetallicRoughness": {"baseColorFactor": [1, 1, 1, 1]}},
                      {"name": "red", "pbrMetallicRoughness": {"baseColorFactor": [1, 0, 0, 1]}}],
    })


def arm():
    buf = Buffer()
    heights = [0, 0.5, 1, 1.5, 2]
    corners = [(-0.2, -0.2), (0.2, -0.2), (0.2, 0.2), (-0.2, 0.2)]  # counter-clockwise from above
    positions, joints, weights = [], [], []
    for y in heights:
        on_elbow = 0.0 if y < 1 else (0.5 if y == 1 else 1.0)
        for x, z in corners:
            positions.append((x, y, z))
            joints.append((0, 1, 0, 0))
            weights.append((1 - on_elbow, on_elbow, 0, 0))
    tris = []
    for ring in range(len(heights) - 1):
        for side in range(4):
            a, b = ring * 4 + side, ring * 4 + (side + 1) % 4
            c, d = a + 4, b + 4
            tris += [(a, c, b), (b, c, d)]  # fronts outwards
    top = 4 * (len(heights) - 1)
    tris += [(0, 1, 2), (0, 2, 3), (top, top + 2, top + 1), (top, top + 3, top + 2)]
    primitive = {"attributes": {"POSITION": buf.add("3f", positions, "VEC3"),
                                "JOINTS_0": buf.add("4B", joints, "VEC4", component=5121),
                                "WEIGHTS_0": buf.add("4f", weights, "VEC4")},
                 "indices": buf.add("B", [(i,) for t in tris for i in t], "SCALAR", component=5121,
                                    target=34963),
                 "material": 0}
    bind = buf.add("16f", [(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1),
                           (1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1)], "MAT4")
    wave_times = buf.add("f", [(0,), (0.5,), (1,)], "SCALAR")
    wave_turns = buf.add("4f", [quat((0, 0, 1), 0), quat((0, 0, 1), 45), quat((0, 0, 1), 0)], "VEC4")
    bend_times = buf.add("f", [(0,), (1,)], "SCALAR")
    bend_turns = buf.add("4f", [quat((1, 0, 0), 0), quat((1, 0, 0), 90)], "VEC4")
    step_times = buf.add("f", [(0,), (0.5,)], "SCALAR")
    step_moves = buf.add("3f", [(0, 0, 0), (0, 0.5, 0)], "VEC3")
    return buf.document({
        "scene": 0,
        "scenes": [{"name": "arm", "nodes": [0, 1]}],
        "nodes": [{"name": "column", "mesh": 0, "skin": 0},
                  {"name": "shoulder", "children": [2]},
                  {"name": "elbow", "translation": [0, 1, 0]}],
        "meshes": [{"name": "column", "primitives": [primitive]}],
        "materials": [{"name": "clay", "pbrMetallicRoughness": {"baseColorFactor": [0.9, 0.6, 0.35, 1]}}],
        "skins": [{"joints": [1, 2], "inverseBindMatrices": bind, "skeleton": 1}],
        "animations": [
            {"name": "wave", "samplers": [{"input": wave_times, "output": wave_turns}],
             "channels": [{"sampler": 0, "target": {"node": 1, "path": "rotation"}}]},
            {"name": "bend",
             "samplers": [{"input": bend_times, "output": bend_turns},
                          {"input": step_times, "output": step_moves, "interpolation": "STEP"}],
             "channels": [{"sampler": 0, "target": {"node": 2, "path": "rotation"}},
                          {"sampler": 1, "target": {"node": 1, "path": "translation"}}]},
        ],
    })


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for name, doc in (("marker.gltf", marker()), ("arm.gltf", arm())):
        with open(os.path.join(here, name), "w") as f:
            json.dump(doc, f, indent=1)
            f.write("\n")


if __name__ == "__main__":
    main()
