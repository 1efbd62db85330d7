// The fonts a program loads and the font text is drawn in, for both builds. The font module
// (text_ttf.cpp or web/text_stb.cpp) opens the files; this keeps what LoadFont hands out, the
// default font (opened on first use) and the current choice.
#include <string>
#include <utility>

#include "platform/draw2d.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/text_cache.h"

namespace platform {
namespace {

struct FontState {
  Font* current = nullptr;  // nullptr: the default font
  Font* default_font = nullptr;
  bool default_tried = false;
  std::uint64_t next_id = 1;
};

FontState& State() {
  static FontState* state = new FontState;  // never destroyed: text may be drawn during exit
  return *state;
}

// Reads and opens a font file; nullptr with error set when it cannot.
Font* Open(const std::string& file, int size, std::string* error) {
  auto bytes = ReadFileBytes(file, internal::kMaxFontFileBytes, error);
  if (!bytes) return nullptr;
  std::string why;
  internal::FontFace* face = internal::OpenFontFace(std::move(*bytes), &why);
  if (face == nullptr) {
    *error = file + " is not a font that can be drawn: " + why;
    return nullptr;
  }
  Font* font = new Font;
  font->face = face;
  font->size = size;
  font->id = State().next_id++;
  return font;
}

// The default font's file: one of its name beside the program when there is one (a packed
// program brings its own), else the one the build names.
std::string DefaultFontFile() {
  const std::string built_in = STAY_ABOARD_DEFAULT_FONT;
  const std::string dir = ProgramDir();
  if (dir.empty()) return built_in;
  const std::string beside = dir + "/" + built_in.substr(built_in.find_last_of("/\\") + 1);
  return FileType(beside) == kRegularFile ? beside : built_in;
}

}  // namespace

namespace internal {

const Font* TextFont() {
  FontState& state = State();
  if (state.current != nullptr) return state.current;
  if (!state.default_tried) {
    state.default_tried = true;
    std::string error;
    state.default_font = Open(DefaultFontFile(), kBaseFontPixels, &error);
    if (state.default_font == nullptr) DebugLog("Cannot open the default font: " + error);
  }
  return state.default_font;
}

}  // namespace internal

Font* LoadFont(const std::string& file, int size) {
  if (size < 1 || size > internal::kMaxFontPixels) {
    DebugLog("LoadFont: size " + std::to_string(size) + " is outside 1.." +
             std::to_string(internal::kMaxFontPixels) + "; " + file + " not loaded");
    return nullptr;
  }
  std::string error;
  Font* font = Open(file, size, &error);
  if (font == nullptr) DebugLog("LoadFont: " + error);
  return font;
}

void SetFont(Font* font) { State().current = font; }

Font* CurrentFont() { return State().current; }

void FreeFont(Font* font) {
  if (font == nullptr) return;
  FontState& state = State();
  if (state.current == font) state.current = nullptr;
  internal::ReleaseFontTextures(font->id);
  internal::CloseFontFace(font->face);
  delete font;
}

}  // namespace platform
