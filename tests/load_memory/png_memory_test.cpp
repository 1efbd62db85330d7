// A PNG file's chunks cost what the file holds, not what their headers declare: libpng holds
// every chunk other than the image rows whole, so a chunk that declares gigabytes in a file of
// a hundred bytes must be refused before it is allocated.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/pixmap.h"
#include "tests/support/alloc_count/alloc_count.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void Put32(Bytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out.push_back(static_cast<std::uint8_t>(v >> shift));
  }
}

// A chunk with the given declared length, the data that follows it (possibly less), and the
// CRC of what is there.
void Chunk(Bytes& out, const char* type, const Bytes& data, std::uint32_t declared) {
  Put32(out, declared);
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  const auto crc = crc32(0, out.data() + start, static_cast<uInt>(out.size() - start));
  Put32(out, static_cast<std::uint32_t>(crc));
}

// A 1 x 1 grey PNG whose one ancillary chunk declares `declared` bytes and holds 20.
Bytes WithHugeChunk(const char* type, std::uint32_t declared) {
  Bytes out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  Bytes ihdr;
  Put32(ihdr, 1);
  Put32(ihdr, 1);
  ihdr.insert(ihdr.end(), {8, 0, 0, 0, 0});
  Chunk(out, "IHDR", ihdr, 13);
  Bytes body = {'p', 'a', 'l', 0, 8};
  body.resize(20, 0x10);
  Chunk(out, type, body, declared);
  return out;
}

TEST(PngMemory, AChunkThatDeclaresGigabytesIsRefusedUnallocated) {
  for (const char* type : {"sPLT", "iTXt", "zTXt", "iCCP", "eXIf"}) {
    const Bytes file = WithHugeChunk(type, 0x71000000);  // 1.9 GB declared
    ASSERT_LT(file.size(), 120u);
    std::string error;
    std::shared_ptr<platform::Pixmap> image;
    const std::int64_t peak = test_support::PeakDuring(
        [&] { image = platform::DecodePixmap(file.data(), file.size(), &error); });
    EXPECT_EQ(image, nullptr) << type;
    EXPECT_NE(error.find("PNG"), std::string::npos) << type << ": " << error;
    if (test_support::CountsMalloc()) {
      EXPECT_LT(peak, 16 << 20) << type << ": " << (peak >> 20) << " MiB";
    }
  }
}

}  // namespace
