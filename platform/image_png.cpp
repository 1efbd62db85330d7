// PNG through libpng. Decoding uses the low-level interface so that sample values arrive as
// stored: no gamma or colour-space correction, 16-bit samples cut to their high byte. libpng
// reports errors by longjmp; only C frames and functions with trivial locals lie between the
// setjmp and a jump, and everything with a destructor belongs to the caller of the jumping code.
// Grey files decode to I8, colour files to RGB888, and any file with an alpha channel or a
// transparency chunk to RGBA8888 (grey with alpha is widened to RGBA). Saving uses libpng's
// simplified writer.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/image_codecs.h"

namespace platform {
namespace image {
namespace {

// Bytes of any one chunk other than the image data, and ancillary chunks kept (text, sPLT).
constexpr png_alloc_size_t kMaxChunkBytes = 8 << 20;
constexpr png_uint_32 kMaxCachedChunks = 256;

struct DecodeJob {
  std::int64_t max_pixels = 0;
  const std::uint8_t* bytes = nullptr;
  std::size_t size = 0;
  std::size_t pos = 0;
  char message[256] = {};
  std::string limit_error;
  std::shared_ptr<Pixmap> pixmap;
  std::vector<png_bytep> rows;
};

void OnError(png_structp png, png_const_charp message) {
  auto* job = static_cast<DecodeJob*>(png_get_error_ptr(png));
  std::snprintf(job->message, sizeof(job->message), "%s", message);
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void ReadBytes(png_structp png, png_bytep out, png_size_t length) {
  auto* job = static_cast<DecodeJob*>(png_get_io_ptr(png));
  if (job->size - job->pos < length) png_error(png, "file is truncated");
  std::memcpy(out, job->bytes + job->pos, length);
  job->pos += length;
}

bool AllocateOutput(DecodeJob* job, png_uint_32 width, png_uint_32 height, int channels) {
  if (!SizeAllowed(width, height, job->max_pixels, "PNG", &job->limit_error)) return false;
  const PixelFormat format = channels == 1   ? PixelFormat::kI8
                             : channels == 3 ? PixelFormat::kRGB888
                                             : PixelFormat::kRGBA8888;
  job->pixmap = Pixmap::Create(static_cast<int>(width), static_cast<int>(height), format);
  job->rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) job->rows[y] = job->pixmap->Row(static_cast<int>(y));
  return true;
}

// Returns 0 on success, 1 after a libpng error (message in the job), 2 when the image breaks a
// limit. Holds only trivial locals (see the file comment).
int RunDecode(png_structp png, png_infop info, DecodeJob* job) {
  if (setjmp(png_jmpbuf(png))) return 1;
  png_set_read_fn(png, job, ReadBytes);
  png_set_user_limits(png, kMaxSide, kMaxSide);
  // The image rows are read a row at a time; any other chunk is held whole, so its declared
  // length is capped before libpng allocates it, and so is the number of such chunks kept.
  // Benign errors (a chunk too large, a bad CRC in an ancillary chunk) end the decode.
  png_set_chunk_malloc_max(png, kMaxChunkBytes);
  png_set_chunk_cache_max(png, kMaxCachedChunks);
  png_set_benign_errors(png, 0);
  png_read_info(png, info);
  const int colour_type = png_get_color_type(png, info);
  const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  if (png_get_bit_depth(png, info) == 16) png_set_strip_16(png);
  png_set_packing(png);
  if (colour_type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colour_type == PNG_COLOR_TYPE_GRAY) png_set_expand_gray_1_2_4_to_8(png);
  if (transparency) png_set_tRNS_to_alpha(png);
  if ((colour_type & PNG_COLOR_MASK_COLOR) == 0 &&
      ((colour_type & PNG_COLOR_MASK_ALPHA) != 0 || transparency)) {
    png_set_gray_to_rgb(png);
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (!AllocateOutput(job, png_get_image_width(png, info), png_get_image_height(png, info),
                      png_get_channels(png, info))) {
    return 2;
  }
  png_read_image(png, job->rows.data());
  png_read_end(png, nullptr);
  return 0;
}

}  // namespace

bool IsPng(const std::uint8_t* bytes, std::size_t size) {
  static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  return size >= sizeof(kSignature) && std::memcmp(bytes, kSignature, sizeof(kSignature)) == 0;
}

std::shared_ptr<Pixmap> DecodePng(const std::uint8_t* bytes, std::size_t size,
                                  std::int64_t max_pixels, std::string* error) {
  DecodeJob job;
  job.max_pixels = max_pixels;
  job.bytes = bytes;
  job.size = size;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, OnError, OnWarning);
  if (png == nullptr) return Fail(error, "PNG", "cannot start libpng");
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return Fail(error, "PNG", "cannot start libpng");
  }
  const int result = RunDecode(png, info, &job);
  png_destroy_read_struct(&png, &info, nullptr);
  if (result == 1) return Fail(error, "PNG", job.message);
  if (result == 2) {
    if (error) *error = job.limit_error;
    return nullptr;
  }
  return job.pixmap;
}

}  // namespace image

bool SavePixmapPNG(const Pixmap& pixmap, const std::string& path) {
  std::shared_ptr<Pixmap> converted;
  const Pixmap* src = &pixmap;
  png_uint_32 format = PNG_FORMAT_RGBA;
  switch (pixmap.format) {
    case PixelFormat::kRGBA8888: format = PNG_FORMAT_RGBA; break;
    case PixelFormat::kBGRA8888: format = PNG_FORMAT_BGRA; break;
    case PixelFormat::kRGB888: format = PNG_FORMAT_RGB; break;
    case PixelFormat::kBGR888: format = PNG_FORMAT_BGR; break;
    case PixelFormat::kI8: format = PNG_FORMAT_GRAY; break;
    case PixelFormat::kA8:
      converted = pixmap.ToRGBA();
      src = converted.get();
      break;
  }
  if (src->width <= 0 || src->height <= 0 || src->Pixels() == nullptr) return false;
  png_image png;
  std::memset(&png, 0, sizeof(png));
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(src->width);
  png.height = static_cast<png_uint_32>(src->height);
  png.format = format;
  const bool ok = png_image_write_to_file(&png, path.c_str(), 0, src->Pixels(), src->pitch, nullptr);
  png_image_free(&png);
  return ok;
}

}  // namespace platform
