// JPEG through libjpeg. libjpeg reports fatal errors by calling error_exit, which here jumps
// back with longjmp; only C frames and functions with trivial locals lie between the setjmp and
// any longjmp, and everything with a destructor is owned by the caller of the jumping code.
// Grey files decode to I8, every other colour space to RGB888. Saving writes RGB (alpha is
// dropped) or, for an I8 pixmap, a grey file.
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>

#include "platform/image_codecs.h"

namespace platform {
namespace image {
namespace {

// Progressive files can carry any number of scans, each a pass over the whole image; a forged
// file with thousands of tiny scans would take minutes. Real encoders write about ten.
constexpr int kMaxScans = 500;
// libjpeg's working memory cap (coefficient buffers of progressive files).
constexpr long kMaxWorkingMemory = 512L * 1024 * 1024;

struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
  auto* manager = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, manager->message);
  std::longjmp(manager->jump, 1);
}

// Warnings are silent, except running out of data: libjpeg would pad the image with grey and
// carry on, but a truncated file is an error here.
void EmitMessage(j_common_ptr cinfo, int level) {
  if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) ErrorExit(cinfo);
}

void Progress(j_common_ptr cinfo) {
  if (cinfo->is_decompressor) {
    auto* dinfo = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (dinfo->input_scan_number > kMaxScans) {
      std::snprintf(reinterpret_cast<ErrorManager*>(cinfo->err)->message, JMSG_LENGTH_MAX,
                    "too many scans (more than %d)", kMaxScans);
      std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 2);
    }
  }
}

// What the jumping part of the decoder needs from its caller.
struct DecodeJob {
  std::int64_t max_pixels = 0;
  std::shared_ptr<Pixmap> pixmap;
  std::string limit_error;
};

bool AllocateOutput(DecodeJob* job, const jpeg_decompress_struct& cinfo) {
  if (!SizeAllowed(cinfo.output_width, cinfo.output_height, job->max_pixels, "JPEG",
                   &job->limit_error)) {
    return false;
  }
  const PixelFormat format =
      cinfo.out_color_space == JCS_GRAYSCALE ? PixelFormat::kI8 : PixelFormat::kRGB888;
  job->pixmap = Pixmap::Create(static_cast<int>(cinfo.output_width),
                               static_cast<int>(cinfo.output_height), format);
  return true;
}

// Returns 0 on success, 1 after a libjpeg error (message in the error manager), 2 when the
// image breaks a limit (message in the job). Holds only trivial locals (see the file comment).
int RunDecode(jpeg_decompress_struct* cinfo, ErrorManager* errors, const std::uint8_t* bytes,
              std::size_t size, DecodeJob* job) {
  if (setjmp(errors->jump)) return 1;
  jpeg_mem_src(cinfo, bytes, static_cast<unsigned long>(size));
  jpeg_read_header(cinfo, TRUE);
  cinfo->out_color_space = cinfo->jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_calc_output_dimensions(cinfo);
  if (!AllocateOutput(job, *cinfo)) return 2;
  jpeg_start_decompress(cinfo);
  Pixmap* out = job->pixmap.get();
  while (cinfo->output_scanline < cinfo->output_height) {
    JSAMPROW row = out->Row(static_cast<int>(cinfo->output_scanline));
    jpeg_read_scanlines(cinfo, &row, 1);
  }
  jpeg_finish_decompress(cinfo);
  return 0;
}

}  // namespace

bool IsJpeg(const std::uint8_t* bytes, std::size_t size) {
  return size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

std::shared_ptr<Pixmap> DecodeJpeg(const std::uint8_t* bytes, std::size_t size,
                                   std::int64_t max_pixels, std::string* error) {
  jpeg_decompress_struct cinfo;
  ErrorManager errors;
  std::memset(&cinfo, 0, sizeof(cinfo));
  std::memset(&errors, 0, sizeof(errors));
  cinfo.err = jpeg_std_error(&errors.pub);
  errors.pub.error_exit = ErrorExit;
  errors.pub.emit_message = EmitMessage;
  jpeg_progress_mgr progress;
  std::memset(&progress, 0, sizeof(progress));
  progress.progress_monitor = Progress;
  jpeg_create_decompress(&cinfo);
  cinfo.progress = &progress;
  cinfo.mem->max_memory_to_use = kMaxWorkingMemory;
  DecodeJob job;
  job.max_pixels = max_pixels;
  const int result = RunDecode(&cinfo, &errors, bytes, size, &job);
  jpeg_destroy_decompress(&cinfo);
  if (result == 1) return Fail(error, "JPEG", errors.message);
  if (result == 2) {
    if (error) *error = job.limit_error;
    return nullptr;
  }
  return job.pixmap;
}

}  // namespace image

namespace {

struct EncodeJob {
  FILE* file = nullptr;
  const Pixmap* src = nullptr;
  std::vector<std::uint8_t> row;  // one RGB row, sized by the caller
};

int RunEncode(jpeg_compress_struct* cinfo, image::ErrorManager* errors, EncodeJob* job,
              int quality) {
  if (setjmp(errors->jump)) return 1;
  jpeg_stdio_dest(cinfo, job->file);
  cinfo->image_width = static_cast<JDIMENSION>(job->src->width);
  cinfo->image_height = static_cast<JDIMENSION>(job->src->height);
  const bool grey = job->src->format == PixelFormat::kI8;
  cinfo->input_components = grey ? 1 : 3;
  cinfo->in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(cinfo);
  jpeg_set_quality(cinfo, quality, TRUE);
  jpeg_start_compress(cinfo, TRUE);
  std::uint8_t* row = job->row.data();
  while (cinfo->next_scanline < cinfo->image_height) {
    const std::uint8_t* src = job->src->Row(static_cast<int>(cinfo->next_scanline));
    const int step = job->src->format == PixelFormat::kRGBA8888 ? 4 : 3;
    if (!grey) {
      for (int x = 0; x < job->src->width; ++x) {
        row[3 * x] = src[step * x];
        row[3 * x + 1] = src[step * x + 1];
        row[3 * x + 2] = src[step * x + 2];
      }
    }
    JSAMPROW rows[1] = {grey ? const_cast<std::uint8_t*>(src) : row};
    jpeg_write_scanlines(cinfo, rows, 1);
  }
  jpeg_finish_compress(cinfo);
  return 0;
}

}  // namespace

bool SavePixmapJPEG(const Pixmap& pixmap, const std::string& path, int quality) {
  std::shared_ptr<Pixmap> converted;
  EncodeJob job;
  job.src = &pixmap;
  if (pixmap.format != PixelFormat::kRGB888 && pixmap.format != PixelFormat::kRGBA8888 &&
      pixmap.format != PixelFormat::kI8) {
    converted = pixmap.ToRGBA();
    job.src = converted.get();
  }
  if (job.src->width <= 0 || job.src->height <= 0) return false;
  job.row.resize(static_cast<std::size_t>(job.src->width) * 3);
  job.file = std::fopen(path.c_str(), "wb");
  if (job.file == nullptr) return false;
  jpeg_compress_struct cinfo;
  image::ErrorManager errors;
  std::memset(&cinfo, 0, sizeof(cinfo));
  std::memset(&errors, 0, sizeof(errors));
  cinfo.err = jpeg_std_error(&errors.pub);
  errors.pub.error_exit = image::ErrorExit;
  jpeg_create_compress(&cinfo);
  const int result = RunEncode(&cinfo, &errors, &job, quality);
  jpeg_destroy_compress(&cinfo);
  const bool closed = std::fclose(job.file) == 0;
  return result == 0 && closed;
}

}  // namespace platform
