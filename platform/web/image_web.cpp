// PNG and JPEG on the web: decoded by stb_image, written by stb_image_write (screenshots), in
// place of libpng and libjpeg. Sizes are checked against the shared limits before decoding.
// Grey files decode to I8, colour files to RGB888, files with alpha to RGBA8888, as on the
// desktop; 16-bit samples are cut to 8 bits, except in DecodePng16, which keeps them whole.
#include <cstring>
#include <vector>

#include "platform/image_codecs.h"

#define STBI_NO_STDIO
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace platform {
namespace image {
namespace {

std::shared_ptr<Pixmap> Decode(const std::uint8_t* bytes, std::size_t size, const char* codec,
                               std::int64_t max_pixels, std::string* error) {
  if (size > static_cast<std::size_t>(INT32_MAX)) return Fail(error, codec, "file is too large");
  const int length = static_cast<int>(size);
  int width = 0, height = 0, channels = 0;
  if (!stbi_info_from_memory(bytes, length, &width, &height, &channels)) {
    return Fail(error, codec, stbi_failure_reason() ? stbi_failure_reason() : "unreadable file");
  }
  if (!SizeAllowed(width, height, max_pixels, codec, error)) return nullptr;
  // Grey with alpha widens to RGBA, as the desktop decoders do.
  const int wanted = channels == 2 ? 4 : channels;
  const PixelFormat format = wanted == 1   ? PixelFormat::kI8
                             : wanted == 3 ? PixelFormat::kRGB888
                                           : PixelFormat::kRGBA8888;
  stbi_uc* pixels = stbi_load_from_memory(bytes, length, &width, &height, &channels, wanted);
  if (!pixels) {
    return Fail(error, codec, stbi_failure_reason() ? stbi_failure_reason() : "damaged file");
  }
  auto pixmap = Pixmap::Create(width, height, format);
  if (!pixmap) {
    stbi_image_free(pixels);
    return Fail(error, codec, "image is too large");
  }
  const std::size_t row = static_cast<std::size_t>(width) * wanted;
  for (int y = 0; y < height; ++y) std::memcpy(pixmap->Row(y), pixels + row * y, row);
  stbi_image_free(pixels);
  return pixmap;
}

// RGBA8888, RGB888 and I8 are written as they are; other formats as an RGBA copy.
template <typename Write>
bool SaveWith(const Pixmap& pixmap, Write write) {
  std::shared_ptr<Pixmap> converted;
  const Pixmap* src = &pixmap;
  if (pixmap.format != PixelFormat::kRGBA8888 && pixmap.format != PixelFormat::kRGB888 &&
      pixmap.format != PixelFormat::kI8) {
    converted = pixmap.ToRGBA();
    src = converted.get();
  }
  if (!src || src->width <= 0 || src->height <= 0 || src->Pixels() == nullptr) return false;
  return write(*src, BytesPerPixel(src->format)) != 0;
}

}  // namespace

bool IsPng(const std::uint8_t* bytes, std::size_t size) {
  static const std::uint8_t kMagic[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return size >= 8 && std::memcmp(bytes, kMagic, 8) == 0;
}

bool IsJpeg(const std::uint8_t* bytes, std::size_t size) {
  return size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

std::shared_ptr<Pixmap> DecodePng(const std::uint8_t* bytes, std::size_t size,
                                  std::int64_t max_pixels, std::string* error) {
  return Decode(bytes, size, "PNG", max_pixels, error);
}

std::shared_ptr<Pixmap> DecodeJpeg(const std::uint8_t* bytes, std::size_t size,
                                   std::int64_t max_pixels, std::string* error) {
  return Decode(bytes, size, "JPEG", max_pixels, error);
}

}  // namespace image

std::shared_ptr<Channel16> DecodePng16(const std::uint8_t* bytes, std::size_t size,
                                       std::string* error, std::int64_t max_pixels) {
  if (bytes == nullptr || !image::IsPng(bytes, size)) {
    image::Fail(error, "PNG", "not a PNG file");
    return nullptr;
  }
  if (size > static_cast<std::size_t>(INT32_MAX)) {
    image::Fail(error, "PNG", "file is too large");
    return nullptr;
  }
  const int length = static_cast<int>(size);
  int width = 0, height = 0, channels = 0;
  if (!stbi_info_from_memory(bytes, length, &width, &height, &channels)) {
    image::Fail(error, "PNG", stbi_failure_reason() ? stbi_failure_reason() : "unreadable file");
    return nullptr;
  }
  if (!image::SizeAllowed(width, height, max_pixels, "PNG", error)) return nullptr;
  if (!stbi_is_16_bit_from_memory(bytes, length)) {
    image::Fail(error, "PNG", "samples are not 16 bits");
    return nullptr;
  }
  // The file's own channels, so a colour image's red is taken as it is, not mixed into a grey.
  stbi_us* pixels = stbi_load_16_from_memory(bytes, length, &width, &height, &channels, 0);
  if (!pixels) {
    image::Fail(error, "PNG", stbi_failure_reason() ? stbi_failure_reason() : "damaged file");
    return nullptr;
  }
  auto out = std::make_shared<Channel16>();
  out->width = width;
  out->height = height;
  out->samples.resize(static_cast<std::size_t>(width) * height);
  for (std::size_t i = 0; i < out->samples.size(); ++i) out->samples[i] = pixels[channels * i];
  stbi_image_free(pixels);
  return out;
}

bool SavePixmapPNG(const Pixmap& pixmap, const std::string& path) {
  return image::SaveWith(pixmap, [&](const Pixmap& src, int channels) {
    return stbi_write_png(path.c_str(), src.width, src.height, channels, src.Pixels(), src.pitch);
  });
}

bool SavePixmapJPEG(const Pixmap& pixmap, const std::string& path, int quality) {
  return image::SaveWith(pixmap, [&](const Pixmap& src, int channels) {
    if (src.pitch != src.width * channels) return 0;  // stb writes packed rows only
    return stbi_write_jpg(path.c_str(), src.width, src.height, channels, src.Pixels(), quality);
  });
}

}  // namespace platform
