// The cache of rendered strings and their upload into render-device textures, for both builds;
// the font module (text_ttf.cpp or web/text_stb.cpp) draws the text. Entries are keyed by font,
// pixel size and text.
#include "platform/text_cache.h"

#include <cstring>
#include <iterator>
#include <list>
#include <unordered_map>

#include "platform/device/device.h"
#include "platform/log.h"

namespace platform {
namespace internal {
namespace {

constexpr std::size_t kMaxCachedStrings = 256;
constexpr std::int64_t kMaxCachedTexels = 16 << 20;  // 64 MiB of RGBA

struct StringEntry {
  std::string key;
  std::uint64_t font_id = 0;
  TextImage image;
  std::int64_t texels = 0;
};

// The list owns the entries and the index maps each key to its list position. Both hold the same
// keys, and texels is the sum of the entries' texels. List iterators survive splicing and the
// removal of other entries, so the index can store them.
struct StringCache {
  std::list<StringEntry> entries;  // most recently used first
  std::unordered_map<std::string, std::list<StringEntry>::iterator> index;
  std::int64_t texels = 0;
  bool logged_too_large = false;
};

StringCache& Strings() {
  // Allocated once and not destroyed at exit, when there may be no OpenGL context;
  // ReleaseTextTextures frees the textures.
  static StringCache* cache = new StringCache;
  return *cache;
}

// Smallest power of two that is at least n: 100 gives 128, 64 stays 64, and zero or less gives 1.
int NextPowerOfTwo(int n) {
  int p = 1;
  while (p < n) p <<= 1;
  return p;
}

void Evict(StringCache& cache, std::list<StringEntry>::iterator entry) {
  gfx::DeleteTexture(entry->image.texture);
  cache.texels -= entry->texels;
  cache.index.erase(entry->key);
  cache.entries.erase(entry);
}

void EvictOldest(StringCache& cache) { Evict(cache, std::prev(cache.entries.end())); }

// Uploads the text into the top-left corner of a new power-of-two texture, zero elsewhere so
// that linear filtering at the text's edges blends with transparent pixels.
bool Upload(const TextPixels& text, TextImage* image) {
  const int max_size = gfx::GetCaps().max_texture_size;
  const int tex_w = NextPowerOfTwo(text.width);
  const int tex_h = NextPowerOfTwo(text.height);
  if (tex_w > max_size || tex_h > max_size) return false;

  std::vector<std::uint8_t> padded(static_cast<std::size_t>(tex_w) * tex_h * 4, 0);
  const std::size_t row = static_cast<std::size_t>(text.width) * 4;
  for (int y = 0; y < text.height; ++y) {
    std::memcpy(&padded[y * static_cast<std::size_t>(tex_w) * 4], &text.rgba[y * row], row);
  }
  const gfx::Texture texture = gfx::CreateTexture(gfx::TextureKind::k2D);
  if (texture == 0) return false;
  gfx::UploadTexture(texture, -1, 0, tex_w, tex_h, 0, padded.data());

  image->texture = texture;
  image->width = text.width;
  image->height = text.height;
  image->u = static_cast<float>(text.width) / tex_w;
  image->v = static_cast<float>(text.height) / tex_h;
  return true;
}

}  // namespace

const TextImage* TextTexture(const Font& font, const std::string& text, int pixel_size) {
  if (text.empty()) return nullptr;
  StringCache& cache = Strings();
  const std::string key =
      std::to_string(font.id) + ' ' + std::to_string(pixel_size) + '\n' + text;
  const auto found = cache.index.find(key);
  if (found != cache.index.end()) {
    cache.entries.splice(cache.entries.begin(), cache.entries, found->second);
    return &found->second->image;
  }

  TextPixels pixels;
  if (!RasterizeText(font.face, text, pixel_size, &pixels)) return nullptr;
  TextImage image;
  if (pixels.width <= 0 || pixels.height <= 0 || !Upload(pixels, &image)) {
    if (!cache.logged_too_large) {
      DebugLog("Text too large to draw at " + std::to_string(pixel_size) + " pixels: " + text);
      cache.logged_too_large = true;
    }
    return nullptr;
  }
  const std::int64_t texels =
      static_cast<std::int64_t>(NextPowerOfTwo(image.width)) * NextPowerOfTwo(image.height);
  while (!cache.entries.empty() &&
         (cache.entries.size() >= kMaxCachedStrings || cache.texels + texels > kMaxCachedTexels)) {
    EvictOldest(cache);
  }
  cache.entries.push_front(StringEntry{key, font.id, image, texels});
  cache.index[key] = cache.entries.begin();
  cache.texels += texels;
  return &cache.entries.front().image;
}

void ReleaseFontTextures(std::uint64_t font_id) {
  StringCache& cache = Strings();
  for (auto it = cache.entries.begin(); it != cache.entries.end();) {
    auto next = std::next(it);
    if (it->font_id == font_id) Evict(cache, it);
    it = next;
  }
}

// Leaves the cache empty but usable, so a later TextTexture call rasterises and uploads afresh.
void ReleaseTextTextures() {
  StringCache& cache = Strings();
  while (!cache.entries.empty()) EvictOldest(cache);
}

}  // namespace internal
}  // namespace platform
