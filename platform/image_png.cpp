// PNG through libpng. Decoding uses the low-level interface so that sample values arrive as
// stored: no gamma or colour-space correction, 16-bit samples cut to their high byte. libpng
// reports errors by longjmp; only C frames and functions with trivial locals lie between the
// setjmp and a jump, and everything with a destructor belongs to the caller of the jumping code.
// Grey files decode to I8, colour files to RGB888, and any file with an alpha channel or a
// transparency chunk to RGBA8888 (grey with alpha is widened to RGBA). DecodePng16 keeps 16-bit
// samples whole, one channel. Saving uses libpng's simplified writer.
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
  // DecodePng16: the rows as stored, every channel two bytes, high byte first.
  std::vector<std::uint8_t> wide;
  int width = 0, height = 0, channels = 0;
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

void StartRead(png_structp png, DecodeJob* job) {
  png_set_read_fn(png, job, ReadBytes);
  png_set_user_limits(png, kMaxSide, kMaxSide);
  // The image rows are read a row at a time; any other chunk is held whole, so its declared
  // length is capped before libpng allocates it, and so is the number of such chunks kept.
  // Benign errors (a chunk too large, a bad CRC in an ancillary chunk) end the decode.
  png_set_chunk_malloc_max(png, kMaxChunkBytes);
  png_set_chunk_cache_max(png, kMaxCachedChunks);
  png_set_benign_errors(png, 0);
}

// Each Run function returns 0 on success, 1 after a libpng error (message in the job), 2 when
// the image breaks a limit, and holds only trivial locals (see the file comment).
int RunDecode(png_structp png, png_infop info, DecodeJob* job) {
  if (setjmp(png_jmpbuf(png))) return 1;
  StartRead(png, job);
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

int RunDecode16(png_structp png, png_infop info, DecodeJob* job) {
  if (setjmp(png_jmpbuf(png))) return 1;
  StartRead(png, job);
  png_read_info(png, info);
  if (png_get_bit_depth(png, info) != 16) {
    std::snprintf(job->message, sizeof(job->message), "samples are not 16 bits");
    return 1;
  }
  if ((png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA) != 0) png_set_strip_alpha(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
  if (!SizeAllowed(width, height, job->max_pixels, "PNG", &job->limit_error)) return 2;
  job->width = static_cast<int>(width);
  job->height = static_cast<int>(height);
  job->channels = png_get_channels(png, info);
  const std::size_t row = static_cast<std::size_t>(width) * job->channels * 2;
  job->wide.resize(row * height);
  job->rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) job->rows[y] = job->wide.data() + row * y;
  png_read_image(png, job->rows.data());
  png_read_end(png, nullptr);
  return 0;
}

// Runs one decode over the file's bytes into the job; false, with the message in *error, on failure.
template <class Run>
bool RunPng(const std::uint8_t* bytes, std::size_t size, std::int64_t max_pixels, Run run,
            DecodeJob& job, std::string* error) {
  job.max_pixels = max_pixels;
  job.bytes = bytes;
  job.size = size;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, OnError, OnWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    Fail(error, "PNG", "cannot start libpng");
    return false;
  }
  const int result = run(png, info, &job);
  png_destroy_read_struct(&png, &info, nullptr);
  if (result == 1) Fail(error, "PNG", job.message);
  if (result == 2 && error) *error = job.limit_error;
  return result == 0;
}

}  // namespace

bool IsPng(const std::uint8_t* bytes, std::size_t size) {
  static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  return size >= sizeof(kSignature) && std::memcmp(bytes, kSignature, sizeof(kSignature)) == 0;
}

std::shared_ptr<Pixmap> DecodePng(const std::uint8_t* bytes, std::size_t size,
                                  std::int64_t max_pixels, std::string* error) {
  DecodeJob job;
  return RunPng(bytes, size, max_pixels, RunDecode, job, error) ? job.pixmap : nullptr;
}

}  // namespace image

std::shared_ptr<Channel16> DecodePng16(const std::uint8_t* bytes, std::size_t size,
                                       std::string* error, std::int64_t max_pixels) {
  if (bytes == nullptr || !image::IsPng(bytes, size)) {
    image::Fail(error, "PNG", "not a PNG file");
    return nullptr;
  }
  image::DecodeJob job;
  if (!image::RunPng(bytes, size, max_pixels, image::RunDecode16, job, error)) return nullptr;
  auto out = std::make_shared<Channel16>();
  out->width = job.width;
  out->height = job.height;
  out->samples.resize(static_cast<std::size_t>(job.width) * job.height);
  const std::size_t stride = 2 * static_cast<std::size_t>(job.channels);
  for (std::size_t i = 0; i < out->samples.size(); ++i) {
    const std::uint8_t* p = job.wide.data() + stride * i;
    out->samples[i] = static_cast<std::uint16_t>(p[0] << 8 | p[1]);
  }
  return out;
}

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
