// Little-endian binary read stream over a file or a memory buffer. Reads past the end throw
// StreamError with a message that names the stream, so a truncated file ends a load cleanly.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/files.h"

namespace platform {

class StreamError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ReadStream {
 public:
  ReadStream() = default;
  // Reads a model file whole (ReadWholeFile); false, with the reason in error when given, if it
  // is missing, not a regular file or over its limit.
  bool Open(const std::string& path, std::string* error = nullptr);
  // Wraps bytes held in memory; name is used in error messages.
  void OpenMemory(std::vector<std::uint8_t> bytes, const std::string& name);
  void Close();
  bool IsOpen() const;

  std::int64_t Pos() const;
  std::int64_t Size() const;
  void Seek(std::int64_t pos);  // clamped to 0 .. Size()
  bool Eof() const;

  std::uint8_t ReadByte();
  std::uint16_t ReadShort();
  std::int32_t ReadInt();
  float ReadFloat();
  // The next four bytes as a little-endian number, without consuming them.
  std::uint32_t PeekU32() const;
  void ReadBytes(void* dst, std::int64_t count);
  // count floats at once, as count calls of ReadFloat would read them (one bounds check).
  void ReadFloats(float* dst, std::int64_t count);
  // Bytes up to a zero byte (consumed); throws if the stream ends first.
  std::string ReadCString();
  const std::string& Name() const;
  // All Size() bytes, for a reader that decodes a run of values in place (then Seek past it).
  const std::uint8_t* Data() const { return data_.data(); }

 private:
  void Need(std::int64_t count) const;
  [[noreturn]] void Fail(std::int64_t count) const;
  static std::uint32_t Le32(const std::uint8_t* b);
  FileBuffer data_;
  std::int64_t pos_ = 0;
  bool open_ = false;
  std::string name_;
};

// The small accessors and reads are inline: loaders call them for every value of a file.
inline bool ReadStream::IsOpen() const { return open_; }
inline std::int64_t ReadStream::Pos() const { return pos_; }
inline std::int64_t ReadStream::Size() const { return static_cast<std::int64_t>(data_.size()); }
inline bool ReadStream::Eof() const { return pos_ >= Size(); }

inline void ReadStream::Need(std::int64_t count) const {
  if (!open_ || count < 0 || count > Size() - pos_) Fail(count);
}

inline std::uint32_t ReadStream::Le32(const std::uint8_t* b) {
  return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
         (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

inline std::int32_t ReadStream::ReadInt() {
  Need(4);
  const std::uint32_t u = Le32(data_.data() + pos_);
  pos_ += 4;
  std::int32_t value;
  std::memcpy(&value, &u, sizeof value);
  return value;
}

inline float ReadStream::ReadFloat() {
  const std::int32_t bits = ReadInt();
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

inline std::uint32_t ReadStream::PeekU32() const {
  Need(4);
  return Le32(data_.data() + pos_);
}

// A model file whole: ReadFileBuffer (platform/files.h) with kMaxModelFileBytes as the limit.
std::optional<FileBuffer> ReadWholeFile(const std::string& path, std::string* error = nullptr);

}  // namespace platform
