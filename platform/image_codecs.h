// Internal to the platform library: the image decoders, one entry point per file format, and
// the limits they share.
// Each decoder takes the whole file in memory, answers nullptr with a message in *error on any
// fault, and produces top-down rows in the format closest to the file's own (so the caller can
// judge "has alpha" on the source format).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/pixmap.h"

namespace platform {
namespace image {

// Largest image side and pixel count a decoder accepts; larger headers are refused before any
// allocation, so a forged header cannot ask for gigabytes.
constexpr int kMaxSide = 16384;
constexpr std::int64_t kMaxPixels = kMaxImagePixels;

// Checks a header's size against the limits and max_pixels (at most kMaxPixels); on failure
// writes "<codec>: ..." to *error.
bool SizeAllowed(std::int64_t width, std::int64_t height, std::int64_t max_pixels,
                 const char* codec, std::string* error);
// Writes "<codec>: <message>" to *error (when given) and returns nullptr.
std::shared_ptr<Pixmap> Fail(std::string* error, const char* codec, const std::string& message);

bool IsPng(const std::uint8_t* bytes, std::size_t size);
bool IsJpeg(const std::uint8_t* bytes, std::size_t size);
bool IsBmp(const std::uint8_t* bytes, std::size_t size);
bool LooksLikeTga(const std::uint8_t* bytes, std::size_t size);

std::shared_ptr<Pixmap> DecodePng(const std::uint8_t* bytes, std::size_t size,
                                  std::int64_t max_pixels, std::string* error);
std::shared_ptr<Pixmap> DecodeJpeg(const std::uint8_t* bytes, std::size_t size,
                                  std::int64_t max_pixels, std::string* error);
std::shared_ptr<Pixmap> DecodeBmp(const std::uint8_t* bytes, std::size_t size,
                                  std::int64_t max_pixels, std::string* error);
std::shared_ptr<Pixmap> DecodeTga(const std::uint8_t* bytes, std::size_t size,
                                  std::int64_t max_pixels, std::string* error);

}  // namespace image
}  // namespace platform
