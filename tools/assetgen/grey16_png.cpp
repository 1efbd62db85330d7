#include "tools/assetgen/grey16_png.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>

namespace assetgen {

namespace {

struct WriteJob {
  std::FILE* file = nullptr;
  int width = 0, height = 0;
  const std::uint16_t* samples = nullptr;
  std::vector<png_byte> row;
};

void OnError(png_structp png, png_const_charp message) {
  std::fprintf(stderr, "assetgen: libpng: %s\n", message);
  png_longjmp(png, 1);
}

void WriteBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* job = static_cast<WriteJob*>(png_get_io_ptr(png));
  if (std::fwrite(data, 1, length, job->file) != length) png_error(png, "cannot write the file");
}

void Flush(png_structp) {}

// libpng reports errors by longjmp: this frame holds only trivial locals, the job the rest.
bool RunWrite(png_structp png, png_infop info, WriteJob* job) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, job, WriteBytes, Flush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(job->width),
               static_cast<png_uint_32>(job->height), 16, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < job->height; ++y) {
    const std::uint16_t* in = job->samples + static_cast<std::size_t>(y) * job->width;
    for (int x = 0; x < job->width; ++x) {  // PNG samples are stored high byte first
      job->row[2 * x] = static_cast<png_byte>(in[x] >> 8);
      job->row[2 * x + 1] = static_cast<png_byte>(in[x] & 0xFF);
    }
    png_write_row(png, job->row.data());
  }
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

bool SaveGreyPng16(const std::string& path, int width, int height,
                   const std::vector<std::uint16_t>& samples) {
  if (width <= 0 || height <= 0 ||
      samples.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    return false;
  }
  WriteJob job;
  job.width = width;
  job.height = height;
  job.samples = samples.data();
  job.row.resize(2 * static_cast<std::size_t>(width));
  job.file = std::fopen(path.c_str(), "wb");
  if (job.file == nullptr) {
    std::fprintf(stderr, "assetgen: cannot write %s\n", path.c_str());
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  const bool ok = info != nullptr && RunWrite(png, info, &job);
  png_destroy_write_struct(&png, &info);
  return std::fclose(job.file) == 0 && ok;
}

}  // namespace assetgen
