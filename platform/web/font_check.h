// Internal to the web's font module (text_stb.cpp): what stb_truetype will read of a font file,
// checked before it reads any of it. stb_truetype follows a file's offsets and counts without
// checking them, so a malformed font would make it read outside the file, walk a loop of
// composite glyphs for ever, or take hours over a few kilobytes. The check follows every read
// the module's calls lead stb_truetype to (the table directory, cmap, head, hhea, maxp, hmtx,
// loca, every glyph in glyf, kern and the pair-adjustment lookups of GPOS) and refuses the font
// when one would leave its table; a kerning table that fails is only left unused.
//
// It also writes what stb_truetype trusts and the file only repeats: three fields of a cmap
// format 4 subtable (searchRange, entrySelector, rangeShift) as the segment count gives them,
// and each glyph's box as its points give it (the rasteriser sizes a glyph's bitmap by it). So
// it takes the bytes to change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {
namespace internal {

struct FontCheck {
  bool ok = false;
  std::string error;      // why not, when not ok
  int offset = 0;         // where the font starts in the file (a collection's first font)
  int glyphs = 0;         // stb_truetype may be asked for glyphs 0 .. glyphs - 1
  bool kern_ok = false;   // the file has a kern table that is safe to read
  bool gpos_ok = false;   // the file has a GPOS table that is safe to read
};

FontCheck CheckTrueType(std::uint8_t* data, std::size_t size);

}  // namespace internal
}  // namespace platform
