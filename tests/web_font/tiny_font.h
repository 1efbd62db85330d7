// A small TrueType font made in memory, for tests (and fuzz seeds) that need a font whose every
// byte they know: glyphs of straight or curved contours and composites, a format 4 character
// map, an optional kern table and an optional GPOS pair-adjustment lookup. Build() also says where
// each table went, so a test can break one field.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tiny_font {

struct Point {
  int x = 0, y = 0;
  bool on = true;  // on the curve, or a control point
};

struct Glyph {
  std::vector<std::vector<Point>> contours;
  std::vector<std::pair<int, std::array<int, 2>>> components;  // a composite: glyph, offset
  int advance = 600;
};

struct Table {
  std::size_t at = 0, size = 0;
};

struct Built {
  std::vector<std::uint8_t> bytes;
  std::map<std::string, Table> tables;
};

class Writer {
 public:
  void U8(int v) { out.push_back(static_cast<std::uint8_t>(v)); }
  void U16(int v) {
    U8(v >> 8);
    U8(v);
  }
  void U32(std::uint32_t v) {
    U16(static_cast<int>(v >> 16));
    U16(static_cast<int>(v & 0xFFFF));
  }
  void Pad() {
    while (out.size() % 4) U8(0);
  }
  std::vector<std::uint8_t> out;
};

inline void Put16(std::vector<std::uint8_t>& b, std::size_t at, int v) {
  b[at] = static_cast<std::uint8_t>(v >> 8);
  b[at + 1] = static_cast<std::uint8_t>(v);
}
inline void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  Put16(b, at, static_cast<int>(v >> 16));
  Put16(b, at + 2, static_cast<int>(v & 0xFFFF));
}

struct Font {
  int em = 1000;
  int ascent = 800, descent = -200;
  std::vector<Glyph> glyphs;                    // glyph 0 is the one for missing characters
  std::vector<std::pair<int, int>> characters;  // code point (below 0xFFFF) and glyph, sorted
  std::vector<std::array<int, 3>> kern;         // left glyph, right glyph, adjustment; sorted
  bool gpos = false;                            // the kern pairs also as a GPOS lookup

  // Glyph 0 a box, glyph 1 ('A') a square, glyph 2 ('B') a curved shape, glyph 3 ('C') a
  // composite of 1 and 2, with a kern pair A-B.
  static Font Sample() {
    Font f;
    Glyph box;
    box.contours = {{{50, 0}, {50, 700}, {550, 700}, {550, 0}},
                    {{100, 50}, {500, 50}, {500, 650}, {100, 650}}};
    Glyph square;
    square.contours = {{{100, 0}, {100, 500}, {500, 500}, {500, 0}}};
    Glyph curve;
    curve.contours = {{{100, 0}, {100, 600, false}, {500, 600}, {500, 0, false}}};
    Glyph both;
    both.components = {{1, {0, 0}}, {2, {0, 100}}};
    f.glyphs = {box, square, curve, both};
    f.characters = {{'A', 1}, {'B', 2}, {'C', 3}};
    f.kern = {{1, 2, -100}};
    return f;
  }

  // The box of a glyph's points (x0, y0, x1, y1), its components' moved boxes for a composite.
  std::array<int, 4> Box(const Glyph& g) const {
    std::array<int, 4> box = {1 << 30, 1 << 30, -(1 << 30), -(1 << 30)};
    for (const auto& c : g.contours) {
      for (const Point& p : c) {
        box = {std::min(box[0], p.x), std::min(box[1], p.y), std::max(box[2], p.x),
               std::max(box[3], p.y)};
      }
    }
    for (const auto& [child, offset] : g.components) {
      if (child < 0 || child >= static_cast<int>(glyphs.size()) || &glyphs[child] == &g) continue;
      const auto b = Box(glyphs[child]);
      box = {std::min(box[0], b[0] + offset[0]), std::min(box[1], b[1] + offset[1]),
             std::max(box[2], b[2] + offset[0]), std::max(box[3], b[3] + offset[1])};
    }
    return box;
  }

  std::vector<std::uint8_t> Glyf(std::vector<std::uint32_t>* loca) const {
    Writer w;
    for (const Glyph& g : glyphs) {
      loca->push_back(static_cast<std::uint32_t>(w.out.size()));
      const auto box = Box(g);
      if (!g.components.empty()) {
        w.U16(0xFFFF);  // -1 contours: a composite
        for (int v : box) w.U16(v & 0xFFFF);
        for (std::size_t c = 0; c < g.components.size(); ++c) {
          const bool more = c + 1 < g.components.size();
          w.U16(1 | 2 | (more ? 32 : 0));  // word arguments, x and y offsets
          w.U16(g.components[c].first);
          w.U16(g.components[c].second[0] & 0xFFFF);
          w.U16(g.components[c].second[1] & 0xFFFF);
        }
      } else if (!g.contours.empty()) {
        w.U16(static_cast<int>(g.contours.size()));
        for (int v : box) w.U16(v & 0xFFFF);
        int end = -1;
        for (const auto& c : g.contours) w.U16(end += static_cast<int>(c.size()));
        w.U16(0);  // no instructions
        for (const auto& c : g.contours) {
          for (const Point& p : c) w.U8(p.on ? 1 : 0);  // two-byte x and y deltas
        }
        for (int axis = 0; axis < 2; ++axis) {
          int last = 0;
          for (const auto& c : g.contours) {
            for (const Point& p : c) {
              const int v = axis == 0 ? p.x : p.y;
              w.U16((v - last) & 0xFFFF);
              last = v;
            }
          }
        }
      }
      w.Pad();
    }
    loca->push_back(static_cast<std::uint32_t>(w.out.size()));
    return w.out;
  }

  std::vector<std::uint8_t> Cmap() const {
    Writer w;
    w.U16(0);
    w.U16(1);
    w.U16(3), w.U16(1), w.U32(12);  // Microsoft, Unicode BMP, at 12
    const int segments = static_cast<int>(characters.size()) + 1;
    w.U16(4);
    w.U16(16 + 8 * segments);
    w.U16(0);
    w.U16(2 * segments);
    int power = 1, log = 0;
    while (power * 2 <= segments) power *= 2, ++log;
    w.U16(2 * power), w.U16(log), w.U16(2 * segments - 2 * power);
    for (const auto& [code, glyph] : characters) w.U16(code);
    w.U16(0xFFFF);
    w.U16(0);
    for (const auto& [code, glyph] : characters) w.U16(code);
    w.U16(0xFFFF);
    for (const auto& [code, glyph] : characters) w.U16((glyph - code) & 0xFFFF);
    w.U16(1);
    for (int i = 0; i < segments; ++i) w.U16(0);
    return w.out;
  }

  std::vector<std::uint8_t> Kern() const {
    Writer w;
    w.U16(0), w.U16(1);                                                 // version, one subtable
    w.U16(0), w.U16(14 + 6 * static_cast<int>(kern.size())), w.U16(1);  // format 0, horizontal
    w.U16(static_cast<int>(kern.size())), w.U16(0), w.U16(0), w.U16(0);
    for (const auto& [left, right, value] : kern) w.U16(left), w.U16(right), w.U16(value & 0xFFFF);
    return w.out;
  }

  // One lookup of type 2, one subtable of format 1 (coverage format 1 over the left glyphs),
  // x advances only.
  std::vector<std::uint8_t> Gpos() const {
    std::vector<int> lefts;
    for (const auto& k : kern) {
      if (lefts.empty() || lefts.back() != k[0]) lefts.push_back(k[0]);
    }
    Writer sub;
    const int sets_at = 10 + 2 * static_cast<int>(lefts.size());
    int coverage_at = sets_at;
    for (int left : lefts) {
      int pairs = 0;
      for (const auto& k : kern) pairs += k[0] == left;
      coverage_at += 2 + 4 * pairs;
    }
    sub.U16(1), sub.U16(coverage_at), sub.U16(4), sub.U16(0),
        sub.U16(static_cast<int>(lefts.size()));
    int at = sets_at;
    for (int left : lefts) {
      sub.U16(at);
      int pairs = 0;
      for (const auto& k : kern) pairs += k[0] == left;
      at += 2 + 4 * pairs;
    }
    for (int left : lefts) {
      int pairs = 0;
      for (const auto& k : kern) pairs += k[0] == left;
      sub.U16(pairs);
      for (const auto& k : kern) {
        if (k[0] == left) sub.U16(k[1]), sub.U16(k[2] & 0xFFFF);
      }
    }
    sub.U16(1), sub.U16(static_cast<int>(lefts.size()));
    for (int left : lefts) sub.U16(left);
    Writer w;
    w.U16(1), w.U16(0), w.U16(0), w.U16(0), w.U16(10);  // version 1.0, no scripts or features
    w.U16(1), w.U16(4);                                 // the lookup list: one, at 4
    w.U16(2), w.U16(0), w.U16(1), w.U16(8);             // type 2, one subtable at 8
    w.out.insert(w.out.end(), sub.out.begin(), sub.out.end());
    return w.out;
  }

  Built Build() const {
    std::vector<std::uint32_t> loca_offsets;
    std::map<std::string, std::vector<std::uint8_t>> tables;
    tables["glyf"] = Glyf(&loca_offsets);
    Writer loca;
    for (std::uint32_t o : loca_offsets) loca.U32(o);
    tables["loca"] = loca.out;
    Writer head;
    head.U32(0x00010000), head.U32(0x00010000), head.U32(0), head.U32(0x5F0F3CF5);
    head.U16(0), head.U16(em);
    for (int k = 0; k < 16; ++k) head.U8(0);  // created, modified
    head.U16(0), head.U16(descent), head.U16(1000), head.U16(ascent);
    head.U16(0), head.U16(8), head.U16(2), head.U16(1), head.U16(0);  // long loca
    tables["head"] = head.out;
    Writer hhea;
    hhea.U32(0x00010000), hhea.U16(ascent & 0xFFFF), hhea.U16(descent & 0xFFFF), hhea.U16(0);
    for (int k = 0; k < 12; ++k) hhea.U16(0);
    hhea.U16(static_cast<int>(glyphs.size()));
    tables["hhea"] = hhea.out;
    Writer hmtx;
    for (const Glyph& g : glyphs) hmtx.U16(g.advance), hmtx.U16(0);
    tables["hmtx"] = hmtx.out;
    Writer maxp;
    maxp.U32(0x00005000), maxp.U16(static_cast<int>(glyphs.size()));
    tables["maxp"] = maxp.out;
    tables["cmap"] = Cmap();
    if (!kern.empty()) tables["kern"] = Kern();
    if (gpos && !kern.empty()) tables["GPOS"] = Gpos();

    Built built;
    Writer w;
    const int count = static_cast<int>(tables.size());
    w.U32(0x00010000), w.U16(count), w.U16(0), w.U16(0), w.U16(0);
    std::size_t at = 12 + 16 * tables.size();
    for (const auto& [tag, bytes] : tables) {  // in tag order, as the format asks
      for (char c : tag) w.U8(c);
      w.U32(0);
      w.U32(static_cast<std::uint32_t>(at));
      w.U32(static_cast<std::uint32_t>(bytes.size()));
      built.tables[tag] = {at, bytes.size()};
      at += (bytes.size() + 3) / 4 * 4;
    }
    for (const auto& [tag, bytes] : tables) {
      w.out.insert(w.out.end(), bytes.begin(), bytes.end());
      w.Pad();
    }
    built.bytes = w.out;
    return built;
  }
};

}  // namespace tiny_font
