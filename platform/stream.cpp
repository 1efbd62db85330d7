// Little-endian read stream. The whole file is read into memory at Open, so every read is a
// bounds-checked copy out of one buffer; model files are small enough for that.
#include "platform/stream.h"

#include <algorithm>
#include <cstring>

#include "platform/files.h"
#include "platform/sizes.h"

namespace platform {

std::optional<FileBuffer> ReadWholeFile(const std::string& path, std::string* error) {
  return ReadFileBuffer(path, kMaxModelFileBytes, error);
}

bool ReadStream::Open(const std::string& path, std::string* error) {
  Close();
  std::optional<FileBuffer> bytes = ReadWholeFile(path, error);
  if (!bytes) return false;
  data_ = std::move(*bytes);
  pos_ = 0;
  name_ = path;
  open_ = true;
  return true;
}

void ReadStream::OpenMemory(std::vector<std::uint8_t> bytes, const std::string& name) {
  Close();
  data_.assign(bytes.begin(), bytes.end());
  pos_ = 0;
  name_ = name;
  open_ = true;
}

void ReadStream::Close() {
  data_.clear();
  // clear alone keeps the capacity; this asks for the memory to be given back.
  data_.shrink_to_fit();
  pos_ = 0;
  open_ = false;
  name_.clear();
}

const std::string& ReadStream::Name() const { return name_; }

void ReadStream::Seek(std::int64_t pos) {
  // The end itself is a valid position, so out-of-range values are clamped to it or to 0 without
  // an error.
  pos_ = pos < 0 ? 0 : (pos > Size() ? Size() : pos);
}

void ReadStream::Fail(std::int64_t count) const {
  if (!open_) throw StreamError("Read from a stream that is not open");
  throw StreamError("Unexpected end of stream in " + name_ + " (reading " +
                    std::to_string(count) + " bytes at offset " + std::to_string(pos_) + " of " +
                    std::to_string(Size()) + ")");
}

void ReadStream::ReadBytes(void* dst, std::int64_t count) {
  Need(count);
  // With nothing to copy the pointers may be null, which memcpy does not allow even for zero
  // bytes.
  if (count > 0) std::memcpy(dst, data_.data() + pos_, static_cast<std::size_t>(count));
  pos_ += count;
}

std::uint8_t ReadStream::ReadByte() {
  Need(1);
  return data_[static_cast<std::size_t>(pos_++)];
}

std::uint16_t ReadStream::ReadShort() {
  std::uint8_t b[2];
  ReadBytes(b, 2);
  // The low byte comes first: 0x34, 0x12 gives 0x1234.
  return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

void ReadStream::ReadFloats(float* dst, std::int64_t count) {
  // Comparing count with Size() first keeps 4 * count from overflowing; -1 is passed for a count
  // that cannot fit.
  Need(count < 0 || count > Size() ? -1 : 4 * count);
  const std::uint8_t* b = data_.data() + pos_;
  for (std::int64_t i = 0; i < count; ++i, b += 4) {
    const std::uint32_t u = Le32(b);
    // Copies the bits instead of converting the number: 0x3F800000 becomes 1.0, not 1065353216.
    std::memcpy(&dst[i], &u, sizeof(float));
  }
  pos_ += 4 * count;
}

std::string ReadStream::ReadCString() {
  if (!open_) Need(1);
  const auto begin = data_.begin() + pos_;
  const auto zero = std::find(begin, data_.end(), std::uint8_t{0});
  if (zero == data_.end()) {
    throw StreamError("Unexpected end of stream in " + name_ +
                      " (string without terminator at offset " + std::to_string(pos_) + ")");
  }
  std::string text(begin, zero);
  // The extra 1 steps over the terminator: "abc" read at offset 10 leaves the position at 14.
  // Without a terminator the position stays where it was.
  pos_ += static_cast<std::int64_t>(text.size()) + 1;
  return text;
}

}  // namespace platform
