// Shared by the fuzz targets: the checks every input must pass, whether it is loaded or refused.
// A failed check prints the condition and aborts, so libFuzzer keeps the input.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <sanitizer/common_interface_defs.h>

#include "engine/core/world.h"
#include "engine/engine.h"
#include "platform/files.h"
#include "platform/image_codecs.h"
#include "platform/pixmap.h"

#define FUZZ_CHECK(condition) \
  ((condition) ? static_cast<void>(0) : ::fuzz::Failed(#condition, __FILE__, __LINE__))

namespace fuzz {

// Printed through the sanitizers' report channel, which stays open when a run closes standard
// error (-close_fd_mask) to silence a chatty reader.
[[noreturn]] inline void Failed(const char* condition, const char* file, int line) {
  char message[512];
  std::snprintf(message, sizeof message, "%s:%d: fuzz check failed: %s", file, line, condition);
  __sanitizer_report_error_summary(message);
  std::abort();
}

// Reads every byte, so that the sanitizers check each one the code under test handed out. The
// sum goes to a volatile, so the reads cannot be left out.
inline volatile std::uint8_t read_sink;
inline void ReadAll(const std::uint8_t* bytes, std::size_t size) {
  std::uint8_t sum = 0;
  for (std::size_t i = 0; i < size; ++i) sum = static_cast<std::uint8_t>(sum + bytes[i]);
  read_sink = sum;
}

// Mixed sound: every sample is read and must be a number.
inline void ReadSamples(const float* samples, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) FUZZ_CHECK(!std::isnan(samples[i]));
}

// Image decoders: a decoded image lies within the decoders' limits and every pixel of it, and
// of its RGBA copy, is read. A refusal must say why.
using ImageDecoder = std::shared_ptr<platform::Pixmap> (*)(const std::uint8_t*, std::size_t,
                                                            std::int64_t, std::string*);
inline void CheckDecode(ImageDecoder decode, const std::uint8_t* data, std::size_t size) {
  std::string error;
  const auto image = decode(data, size, platform::image::kMaxPixels, &error);
  if (!image) {
    FUZZ_CHECK(!error.empty());
    return;
  }
  using platform::image::kMaxPixels;
  using platform::image::kMaxSide;
  FUZZ_CHECK(image->width >= 1 && image->width <= kMaxSide);
  FUZZ_CHECK(image->height >= 1 && image->height <= kMaxSide);
  FUZZ_CHECK(std::int64_t{image->width} * image->height <= kMaxPixels);
  const auto row_bytes =
      static_cast<std::size_t>(image->width) * platform::BytesPerPixel(image->format);
  FUZZ_CHECK(static_cast<std::size_t>(image->pitch) >= row_bytes);
  for (int y = 0; y < image->height; ++y) ReadAll(image->Row(y), row_bytes);
  const auto rgba = image->ToRGBA();
  FUZZ_CHECK(rgba && rgba->width == image->width && rgba->height == image->height);
  for (int y = 0; y < rgba->height; ++y) ReadAll(rgba->Row(y), 4 * std::size_t(rgba->width));
}

// Model readers: load() returns a mesh, returns nullptr or throws TModelError. A loaded model
// is posed (when it is animated) and baked the way LoadMesh does it, so its bones, keys,
// weights and surfaces are all read; then it is freed. A refused one must say why and leave
// nothing in the world. Either way the current directory is where it was.
template <typename Load>
void CheckModelLoad(Load load) {
  static const std::string start_dir = platform::CurrentDir();
  TMesh* mesh = nullptr;
  try {
    mesh = load();
  } catch (const TModelError& e) {
    FUZZ_CHECK(e.what()[0] != '\0');
  }
  FUZZ_CHECK(platform::CurrentDir() == start_dir);
  if (mesh == nullptr) {
    FUZZ_CHECK(g_world.all_entities.empty());
    return;
  }
  if (mesh->anim != 0) {
    const int last = mesh->anim_seqs_last[0];
    TAnimation::AnimateMesh(mesh, 0.0f, 0, last);
    TAnimation::AnimateMesh(mesh, static_cast<float>(last) * 0.5f, 0, last);
  }
  mesh->MQ_Update();
  TMesh* baked = mesh->CollapseAnimMesh(nullptr);
  baked->GetBounds();
  baked->FreeEntity();
  while (!g_world.all_entities.empty()) g_world.all_entities.front()->FreeEntity();
}

}  // namespace fuzz
