// The check of a TrueType file before stb_truetype reads it (font_check.h). Each step below
// names the stb_truetype function whose reads it covers; positions are bounded by the table's
// stated length, so a read that would stay inside the file but leave its table fails too.
#include "platform/web/font_check.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace platform {
namespace internal {
namespace {

// Limits on the work a font may ask for, far above what real fonts need.
constexpr int kMaxCompositeDepth = 8;            // stb_truetype recurses once per level
constexpr std::uint32_t kMaxGlyphPieces = 4096;  // simple glyphs one glyph draws
constexpr std::uint64_t kMaxPointsPerByte = 8;   // points over glyf's size (a few flag repeats)
constexpr std::uint32_t kMaxGposLookups = 4096;  // walked for every pair of letters
constexpr std::uint32_t kMaxGposSubtables = 4096;
constexpr std::uint64_t kMaxGposPairSets = 1 << 20;

struct Table {
  std::uint64_t at = 0, size = 0;
  bool found = false;
};

// One component of a composite glyph: the glyph and the matrix stb_truetype puts it through,
// x' = m (a x + c y + e), y' = n (b x + d y + f) with m, n the lengths of (a, b) and (c, d).
struct Component {
  std::uint32_t glyph = 0;
  float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};

// The smallest and largest coordinates of a glyph's outline points (its extent), and of
// everything stb_truetype keeps in its vertices (its range: the extent and 0, which stands for
// the control point of a straight segment).
struct Box {
  float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  bool Empty() const { return x0 > x1 || y0 > y1; }
  void AddX(float x) { x0 = std::min(x0, x), x1 = std::max(x1, x); }
  void AddY(float y) { y0 = std::min(y0, y), y1 = std::max(y1, y); }
};
struct Range {
  Box extent;
  Box kept{0, 0, 0, 0};
  void AddX(float x) { extent.AddX(x), kept.AddX(x); }
  void AddY(float y) { extent.AddY(y), kept.AddY(y); }
};

class Checker {
 public:
  Checker(std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  FontCheck Run() {
    FontCheck result;
    result.ok = Check(result);
    if (!result.ok) result.error = error_;
    return result;
  }

 private:
  bool Fail(const std::string& why) {
    error_ = why;
    return false;
  }
  // n bytes at position at of the file.
  bool Has(std::uint64_t at, std::uint64_t n) const { return at <= size_ && n <= size_ - at; }
  std::uint16_t U16(std::uint64_t at) const {
    return static_cast<std::uint16_t>(data_[at] << 8 | data_[at + 1]);
  }
  std::int16_t S16(std::uint64_t at) const { return static_cast<std::int16_t>(U16(at)); }
  std::uint32_t U32(std::uint64_t at) const {
    return static_cast<std::uint32_t>(U16(at)) << 16 | U16(at + 2);
  }
  void Put16(std::uint64_t at, std::uint32_t value) {
    data_[at] = static_cast<std::uint8_t>(value >> 8);
    data_[at + 1] = static_cast<std::uint8_t>(value);
  }
  bool Tag(std::uint64_t at, const char* tag) const { return std::memcmp(data_ + at, tag, 4) == 0; }

  // stbtt_GetFontOffsetForIndex(data, 0) and the table directory stbtt__find_table walks.
  bool Start() {
    if (!Has(0, 12)) return Fail("too short for a font");
    static const std::uint8_t kTrueType[] = {0, 1, 0, 0};
    const bool true_type = std::memcmp(data_, kTrueType, 4) == 0 || Tag(0, "true") ||
                           (data_[0] == '1' && data_[1] == 0 && data_[2] == 0 && data_[3] == 0);
    if (Tag(0, "ttcf")) {
      const std::uint32_t version = U32(4);
      if (!Has(0, 16) || (version != 0x00010000 && version != 0x00020000) || U32(8) == 0) {
        return Fail("a font collection with no fonts");
      }
      start_ = U32(12);
    } else if (Tag(0, "OTTO")) {
      return Fail(
          "CFF outlines (an OpenType .otf font) are not read in the browser; use a "
          "TrueType (.ttf) font");
    } else if (!true_type) {
      return Fail("not a TrueType font");
    }
    if (!Has(start_, 12)) return Fail("the table directory is outside the file");
    tables_ = U16(start_ + 4);
    if (!Has(start_ + 12, 16ull * tables_)) return Fail("the table directory is cut short");
    return true;
  }

  // The first directory entry with the tag, as stbtt__find_table takes it.
  Table Find(const char* tag) const {
    Table t;
    for (std::uint32_t i = 0; i < tables_; ++i) {
      const std::uint64_t entry = start_ + 12 + 16ull * i;
      if (!Tag(entry, tag)) continue;
      t.at = U32(entry + 8);
      t.size = U32(entry + 12);
      // stb_truetype takes offset 0 for a missing table.
      t.found = t.at != 0;
      return t;
    }
    return t;
  }
  bool Required(const char* tag, std::uint64_t min_size, Table* t) {
    *t = Find(tag);
    if (!t->found) return Fail(std::string("no ") + tag + " table");
    if (!Has(t->at, t->size)) return Fail(std::string("the ") + tag + " table is outside the file");
    if (t->size < min_size) return Fail(std::string("the ") + tag + " table is too short");
    return true;
  }

  // stbtt_InitFont and stbtt_FindGlyphIndex: the Unicode subtable stb_truetype chooses (the
  // last Microsoft Unicode or Unicode-platform entry), and every read of its lookup.
  bool CharacterMap(const Table& cmap) {
    const std::uint32_t entries = U16(cmap.at + 2);
    if (4 + 8ull * entries > cmap.size) return Fail("the cmap table is cut short");
    std::uint64_t sub = 0;
    bool chosen = false;
    for (std::uint32_t i = 0; i < entries; ++i) {
      const std::uint64_t entry = cmap.at + 4 + 8ull * i;
      const std::uint16_t platform_id = U16(entry), encoding = U16(entry + 2);
      if (platform_id == 0 || (platform_id == 3 && (encoding == 1 || encoding == 10))) {
        sub = U32(entry + 4);
        chosen = true;
      }
    }
    if (!chosen) return Fail("no Unicode character map");
    const std::uint64_t end = cmap.at + cmap.size;
    sub += cmap.at;
    auto fits = [&](std::uint64_t at, std::uint64_t n) { return at <= end && n <= end - at; };
    if (!fits(sub, 2)) return Fail("the character map is outside the cmap table");
    const std::uint16_t format = U16(sub);
    switch (format) {
      case 0:
        if (!fits(sub, 6) || !fits(sub, std::max<std::uint16_t>(U16(sub + 2), 6))) break;
        return true;
      case 4: {
        if (!fits(sub, 14)) break;
        const std::uint32_t segments = U16(sub + 6) >> 1;
        if (segments == 0 || !fits(sub, 16 + 8ull * segments)) break;
        // The binary search's three fields, as the segment count gives them.
        std::uint32_t power = 1, log = 0;
        while (power * 2 <= segments) power *= 2, ++log;
        Put16(sub + 8, 2 * power);
        Put16(sub + 10, log);
        Put16(sub + 12, 2 * segments - 2 * power);
        for (std::uint32_t i = 0; i < segments; ++i) {
          const std::uint16_t last = U16(sub + 14 + 2ull * i);
          const std::uint16_t first = U16(sub + 16 + 2ull * segments + 2ull * i);
          const std::uint64_t range_at = sub + 16 + 6ull * segments + 2ull * i;
          const std::uint16_t range = U16(range_at);
          if (range != 0 && first <= last && !fits(range_at + range, 2ull * (last - first) + 2)) {
            return Fail("a character map segment points outside the cmap table");
          }
        }
        return true;
      }
      case 6:
        if (!fits(sub, 10) || !fits(sub, 10 + 2ull * U16(sub + 8))) break;
        return true;
      case 12:
      case 13:
        if (!fits(sub, 16) || !fits(sub, 16 + 12ull * U32(sub + 12))) break;
        return true;
      default:
        return Fail("character map format " + std::to_string(format) + " is not read");
    }
    return Fail("the character map (format " + std::to_string(format) + ") is cut short");
  }

  // stbtt__GetGlyfOffset: glyph g's data is [begin, end) of glyf.
  void GlyphRange(std::uint32_t g, std::uint64_t* begin, std::uint64_t* end) const {
    if (short_loca_) {
      *begin = 2ull * U16(loca_.at + 2ull * g);
      *end = 2ull * U16(loca_.at + 2ull * g + 2);
    } else {
      *begin = U32(loca_.at + 4ull * g);
      *end = U32(loca_.at + 4ull * g + 4);
    }
  }

  // stbtt__GetGlyphShapeTT on a simple glyph: contour ends, instructions, flags (with repeat
  // counts), then the x and the y coordinates, one or two bytes each or none.
  bool SimpleGlyph(std::uint32_t g, std::uint64_t at, std::uint64_t end, int contours) {
    auto fits = [&](std::uint64_t p, std::uint64_t n) { return p <= end && n <= end - p; };
    const std::string name = "glyph " + std::to_string(g);
    if (!fits(at, 10 + 2ull * contours + 2)) return Fail(name + " is cut short");
    int previous = -1;
    for (int c = 0; c < contours; ++c) {
      const int last = U16(at + 10 + 2ull * c);
      if (last <= previous) return Fail(name + ": its contours' ends are out of order");
      previous = last;
    }
    const std::uint32_t points = static_cast<std::uint32_t>(previous) + 1;
    points_ += points;
    if (points_ > max_points_) return Fail("more points than the glyph data can hold");
    std::uint64_t p = at + 12 + 2ull * contours + U16(at + 10 + 2ull * contours);
    if (p > end) return Fail(name + ": its instructions run past its data");
    flags_.resize(points);
    std::uint8_t flag = 0;
    int repeat = 0;
    for (std::uint32_t i = 0; i < points; ++i) {
      if (repeat == 0) {
        if (!fits(p, 1)) return Fail(name + ": its flags run past its data");
        flag = data_[p++];
        if (flag & 8) {
          if (!fits(p, 1)) return Fail(name + ": its flags run past its data");
          repeat = data_[p++];
        }
      } else {
        --repeat;
      }
      flags_[i] = flag;
    }
    // The coordinates, as stb_truetype sums them and keeps them (in 16 bits).
    Range& range = ranges_[g];
    for (int axis = 0; axis < 2; ++axis) {
      const std::uint8_t one_byte = axis == 0 ? 2 : 4, same = axis == 0 ? 16 : 32;
      std::int32_t v = 0;
      for (std::uint32_t i = 0; i < points; ++i) {
        const std::uint64_t n = (flags_[i] & one_byte) ? 1 : (flags_[i] & same) ? 0 : 2;
        if (!fits(p, n)) return Fail(name + ": its coordinates run past its data");
        if (n == 1) v += (flags_[i] & same) ? data_[p] : -data_[p];
        if (n == 2) v += S16(p);
        p += n;
        const float kept = static_cast<std::int16_t>(v);
        if (axis == 0) range.AddX(kept);
        if (axis == 1) range.AddY(kept);
      }
    }
    // A contour that starts off the curve has its next point read as well: the last point of
    // the glyph cannot be such a contour on its own.
    const std::uint32_t last_start = contours > 1 ? U16(at + 10 + 2ull * (contours - 2)) + 1u : 0;
    if (last_start == points - 1 && !(flags_[last_start] & 1)) {
      return Fail(name + ": its last contour is a single point off the curve");
    }
    return true;
  }

  // stbtt__GetGlyphShapeTT on a composite glyph: its components, each read as stb_truetype
  // reads it (it takes no arguments for a component placed by matching points, which it does
  // not support: refused).
  bool CompositeGlyph(std::uint32_t g, std::uint64_t at, std::uint64_t end) {
    auto fits = [&](std::uint64_t p, std::uint64_t n) { return p <= end && n <= end - p; };
    const std::string name = "glyph " + std::to_string(g);
    std::uint64_t p = at + 10;
    for (;;) {
      if (!fits(p, 4)) return Fail(name + ": its components run past its data");
      const std::uint16_t flags = U16(p);
      Component c;
      c.glyph = U16(p + 2);
      p += 4;
      if (!(flags & 2)) return Fail(name + ": a component placed by matching points");
      const std::uint64_t args = (flags & 1) ? 4 : 2;
      const std::uint64_t scales = (flags & (1 << 3))   ? 2
                                   : (flags & (1 << 6)) ? 4
                                   : (flags & (1 << 7)) ? 8
                                                        : 0;
      if (!fits(p, args + scales)) return Fail(name + ": its components run past its data");
      if (flags & 1) {
        c.e = S16(p), c.f = S16(p + 2);
      } else {
        c.e = static_cast<std::int8_t>(data_[p]), c.f = static_cast<std::int8_t>(data_[p + 1]);
      }
      p += args;
      auto f2dot14 = [&](std::uint64_t at) { return S16(at) / 16384.0f; };
      if (scales == 2) {
        c.a = c.d = f2dot14(p);
      } else if (scales == 4) {
        c.a = f2dot14(p), c.d = f2dot14(p + 2);
      } else if (scales == 8) {
        c.a = f2dot14(p), c.b = f2dot14(p + 2), c.c = f2dot14(p + 4), c.d = f2dot14(p + 6);
      }
      p += scales;
      // A component beyond the glyph count reads as empty (stbtt__GetGlyfOffset).
      if (c.glyph < glyph_count_) children_[g].push_back(c);
      if (!(flags & (1 << 5))) return true;
    }
  }

  // Adds component c, moved as stb_truetype moves it, to the range of composite g. Its points
  // must stay within 16 bits, where stb_truetype keeps them (beyond, the conversion is
  // undefined). The moves are linear, so the corners of the child's boxes bound them.
  bool Place(std::uint32_t g, const Component& c) {
    const double m = std::sqrt(double{c.a} * c.a + double{c.b} * c.b);
    const double n = std::sqrt(double{c.c} * c.c + double{c.d} * c.d);
    const Range child = ranges_[c.glyph];
    for (const Box* box : {&child.kept, &child.extent}) {
      if (box->Empty()) continue;
      for (int corner = 0; corner < 4; ++corner) {
        const double x = corner & 1 ? box->x1 : box->x0, y = corner & 2 ? box->y1 : box->y0;
        const double moved_x = m * (c.a * x + c.c * y + c.e);
        const double moved_y = n * (c.b * x + c.d * y + c.f);
        if (std::fabs(moved_x) > 32767 || std::fabs(moved_y) > 32767) {
          return Fail("glyph " + std::to_string(g) + ": a component is moved out of range");
        }
        Box& into = box == &child.kept ? ranges_[g].kept : ranges_[g].extent;
        into.AddX(static_cast<float>(moved_x));
        into.AddY(static_cast<float>(moved_y));
      }
    }
    return true;
  }

  // stbtt_GetGlyphBitmapBox sizes a glyph's bitmap by the box in its header, and its rasteriser
  // fails (an assertion, and edges outside the bitmap) on points outside it: each box is written
  // as the outline's extent (rounded outwards, past where stb_truetype truncates a moved
  // component's points), and as nothing for a glyph without points.
  void WriteBoxes() {
    for (std::uint32_t g = 0; g < glyph_count_; ++g) {
      if (glyph_at_[g] == 0) continue;
      const Box& e = ranges_[g].extent;
      const float box[4] = {std::floor(e.x0), std::floor(e.y0), std::ceil(e.x1), std::ceil(e.y1)};
      for (int k = 0; k < 4; ++k) {
        Put16(glyph_at_[g] + 2 + 2 * k, e.Empty() ? 0 : static_cast<std::uint16_t>(
                                                           static_cast<std::int16_t>(box[k])));
      }
    }
  }

  // Composites may not form a loop, nest deeper than stb_truetype's recursion should go, or
  // add up to more simple glyphs than kMaxGlyphPieces. pieces_[g] is the number of simple
  // glyphs g draws; depth_[g] its nesting.
  bool CompositeGraph() {
    std::vector<std::uint8_t> state(glyph_count_, 0);  // 0 new, 1 on the path, 2 done
    std::vector<std::uint32_t> pieces(glyph_count_, 1);
    std::vector<int> depth(glyph_count_, 0);
    std::vector<std::pair<std::uint32_t, std::size_t>> stack;  // glyph, next child
    for (std::uint32_t root = 0; root < glyph_count_; ++root) {
      if (state[root] != 0) continue;
      stack.push_back({root, 0});
      state[root] = 1;
      while (!stack.empty()) {
        auto& [g, next] = stack.back();
        if (next < children_[g].size()) {
          const std::uint32_t child = children_[g][next++].glyph;
          if (state[child] == 1) return Fail("glyph " + std::to_string(child) + " contains itself");
          if (state[child] == 0) {
            state[child] = 1;
            stack.push_back({child, 0});
          }
          continue;
        }
        if (!children_[g].empty()) {
          std::uint32_t sum = 0;
          int deepest = 0;
          for (const Component& c : children_[g]) {
            sum = std::min(kMaxGlyphPieces + 1, sum + pieces[c.glyph]);
            deepest = std::max(deepest, depth[c.glyph]);
            if (!Place(g, c)) return false;
          }
          pieces[g] = sum;
          depth[g] = deepest + 1;
          if (sum > kMaxGlyphPieces || depth[g] > kMaxCompositeDepth) {
            return Fail("glyph " + std::to_string(g) + " is made of too many pieces");
          }
        }
        state[g] = 2;
        stack.pop_back();
      }
    }
    return true;
  }

  // stbtt__GetGlyphKernInfoAdvance: only the first subtable, when horizontal, format 0.
  bool KernSafe(const Table& kern) const {
    if (!kern.found || !Has(kern.at, kern.size) || kern.size < 4) return false;
    if (U16(kern.at + 2) < 1) return true;
    if (kern.size < 10) return false;
    if (U16(kern.at + 8) != 1) return true;
    return kern.size >= 12 && 18 + 6ull * U16(kern.at + 10) <= kern.size;
  }

  // stbtt__GetCoverageIndex: the largest index the coverage table at cov gives, -1 for none;
  // false when it is cut short.
  bool Coverage(const Table& t, std::uint64_t cov, std::int64_t* largest) const {
    *largest = -1;
    if (cov + 2 > t.size) return false;
    const std::uint16_t format = U16(t.at + cov);
    if (format != 1 && format != 2) return true;  // never matches
    if (cov + 4 > t.size) return false;
    const std::uint16_t count = U16(t.at + cov + 2);
    if (format == 1) {
      if (cov + 4 + 2ull * count > t.size) return false;
      *largest = static_cast<std::int64_t>(count) - 1;
      return true;
    }
    if (cov + 4 + 6ull * count > t.size) return false;
    for (std::uint32_t r = 0; r < count; ++r) {
      const std::uint64_t record = t.at + cov + 4 + 6ull * r;
      const std::uint16_t first = U16(record), last = U16(record + 2);
      if (first <= last) {
        *largest = std::max<std::int64_t>(*largest, U16(record + 4) + (last - first));
      }
    }
    return true;
  }
  // stbtt__GetGlyphClass: the class definition at cd.
  bool ClassDef(const Table& t, std::uint64_t cd) const {
    if (cd + 2 > t.size) return false;
    const std::uint16_t format = U16(t.at + cd);
    if (format == 1) return cd + 6 <= t.size && cd + 6 + 2ull * U16(t.at + cd + 4) <= t.size;
    if (format == 2) return cd + 4 <= t.size && cd + 4 + 6ull * U16(t.at + cd + 2) <= t.size;
    return true;  // stb_truetype gives up on it
  }
  // stbtt__GetGlyphGPOSInfoAdvance: the lookups of type 2 (pair adjustment), formats 1 and 2.
  bool GposSafe(const Table& t) const {
    if (!t.found || !Has(t.at, t.size) || t.size < 4) return false;
    if (U16(t.at) != 1 || U16(t.at + 2) != 0) return true;
    if (t.size < 10) return false;
    const std::uint64_t list = U16(t.at + 8);
    if (list + 2 > t.size) return false;
    const std::uint32_t lookups = U16(t.at + list);
    if (lookups > kMaxGposLookups || list + 2 + 2ull * lookups > t.size) return false;
    std::uint64_t subtables = 0, pair_sets = 0;
    for (std::uint32_t i = 0; i < lookups; ++i) {
      const std::uint64_t lookup = list + U16(t.at + list + 2 + 2ull * i);
      if (lookup + 6 > t.size) return false;
      if (U16(t.at + lookup) != 2) continue;
      const std::uint32_t count = U16(t.at + lookup + 4);
      subtables += count;
      if (subtables > kMaxGposSubtables || lookup + 6 + 2ull * count > t.size) return false;
      for (std::uint32_t s = 0; s < count; ++s) {
        const std::uint64_t sub = lookup + U16(t.at + lookup + 6 + 2ull * s);
        if (sub + 4 > t.size) return false;
        std::int64_t largest = -1;
        if (!Coverage(t, sub + U16(t.at + sub + 2), &largest)) return false;
        if (largest < 0) continue;
        if (sub + 8 > t.size) return false;
        const std::uint16_t format = U16(t.at + sub);
        const bool advances_only = U16(t.at + sub + 4) == 4 && U16(t.at + sub + 6) == 0;
        if (!advances_only) continue;
        if (format == 1) {
          // Every pair set a coverage index can name is read, counted or not.
          const std::uint64_t sets = static_cast<std::uint64_t>(largest) + 1;
          pair_sets += sets;
          if (pair_sets > kMaxGposPairSets || sub + 10 + 2 * sets > t.size) return false;
          for (std::uint64_t c = 0; c < sets; ++c) {
            const std::uint64_t set = sub + U16(t.at + sub + 10 + 2 * c);
            if (set + 2 > t.size || set + 2 + 4ull * U16(t.at + set) > t.size) return false;
          }
        } else if (format == 2) {
          if (sub + 16 > t.size) return false;
          if (!ClassDef(t, sub + U16(t.at + sub + 8)) || !ClassDef(t, sub + U16(t.at + sub + 10))) {
            return false;
          }
          const std::uint64_t classes =
              static_cast<std::uint64_t>(U16(t.at + sub + 12)) * U16(t.at + sub + 14);
          if (sub + 16 + 2 * classes > t.size) return false;
        }
      }
    }
    return true;
  }

  bool Check(FontCheck& result) {
    if (!Start()) return false;
    Table cmap, head, hhea, hmtx, maxp, glyf;
    if (!Find("glyf").found && Find("CFF ").found) {
      return Fail(
          "CFF outlines (an OpenType .otf font) are not read in the browser; use a "
          "TrueType (.ttf) font");
    }
    if (!Required("cmap", 4, &cmap) || !Required("head", 54, &head) ||
        !Required("hhea", 36, &hhea) || !Required("hmtx", 0, &hmtx) ||
        !Required("maxp", 6, &maxp) || !Required("loca", 0, &loca_) ||
        !Required("glyf", 0, &glyf)) {
      return false;
    }
    // stbtt_ScaleForMappingEmToPixels divides by the em size; stbtt__GetGlyfOffset reads loca
    // in the format head names.
    const std::uint16_t em = U16(head.at + 18);
    if (em < 16 || em > 16384) return Fail("an em size of " + std::to_string(em) + " units");
    const std::int16_t loca_format = S16(head.at + 50);
    if (loca_format != 0 && loca_format != 1) return Fail("an unknown loca format");
    short_loca_ = loca_format == 0;
    glyph_count_ = U16(maxp.at + 4);
    if (glyph_count_ == 0) return Fail("no glyphs");
    // stbtt_GetGlyphHMetrics: the long metrics, then the bearings of the glyphs after them.
    const std::uint32_t long_metrics = U16(hhea.at + 34);
    if (long_metrics == 0) return Fail("no horizontal metrics");
    const std::uint64_t metrics_size =
        long_metrics >= glyph_count_ ? 4ull * glyph_count_
                                     : 4ull * long_metrics + 2ull * (glyph_count_ - long_metrics);
    if (hmtx.size < metrics_size) return Fail("the hmtx table is too short");
    if (!CharacterMap(cmap)) return false;

    if (loca_.size < (short_loca_ ? 2ull : 4ull) * (glyph_count_ + 1)) {
      return Fail("the loca table is too short");
    }
    max_points_ = kMaxPointsPerByte * glyf.size + 65536;
    children_.assign(glyph_count_, {});
    ranges_.assign(glyph_count_, Range());
    glyph_at_.assign(glyph_count_, 0);
    for (std::uint32_t g = 0; g < glyph_count_; ++g) {
      std::uint64_t begin = 0, end = 0;
      GlyphRange(g, &begin, &end);
      if (begin == end) continue;  // empty
      if (begin > end || end > glyf.size)
        return Fail("glyph " + std::to_string(g) + " is outside glyf");
      begin += glyf.at;
      end += glyf.at;
      if (end - begin < 10) return Fail("glyph " + std::to_string(g) + " is cut short");
      glyph_at_[g] = begin;
      const int contours = S16(begin);
      if (contours > 0 && !SimpleGlyph(g, begin, end, contours)) return false;
      if (contours < 0 && !CompositeGlyph(g, begin, end)) return false;
    }
    if (!CompositeGraph()) return false;
    WriteBoxes();

    result.offset = static_cast<int>(start_);
    result.glyphs = static_cast<int>(glyph_count_);
    result.kern_ok = KernSafe(Find("kern"));
    result.gpos_ok = GposSafe(Find("GPOS"));
    return true;
  }

  std::uint8_t* data_;
  std::uint64_t size_;
  std::string error_;
  std::uint64_t start_ = 0;
  std::uint32_t tables_ = 0;
  Table loca_;
  bool short_loca_ = true;
  std::uint32_t glyph_count_ = 0;
  std::uint64_t points_ = 0, max_points_ = 0;
  std::vector<std::uint8_t> flags_;
  std::vector<std::vector<Component>> children_;
  std::vector<Range> ranges_;
  std::vector<std::uint64_t> glyph_at_;  // where each glyph's header is in the file, 0: empty
};

}  // namespace

FontCheck CheckTrueType(std::uint8_t* data, std::size_t size) {
  if (data == nullptr || size > 0x7FFFFFFF) {
    FontCheck result;
    result.error = "not a font";
    return result;
  }
  return Checker(data, size).Run();
}

}  // namespace internal
}  // namespace platform
