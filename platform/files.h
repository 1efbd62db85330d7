// File system helpers.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// kOtherFile: a device, a named pipe or a socket, which no loader reads.
enum FileKind { kNoFile = 0, kRegularFile = 1, kDirectory = 2, kOtherFile = 3 };

int FileType(const std::string& path);  // FileKind
bool FileExists(const std::string& path);  // anything that exists: file, directory, device

// The largest file of each kind the engine reads from outside (docs/conventions.md). The files
// a model names (glTF buffers and images, OBJ materials) count towards the model's limit.
constexpr std::int64_t kMaxModelFileBytes = std::int64_t{1} << 30;  // 1 GiB
constexpr std::int64_t kMaxImageFileBytes = std::int64_t{256} << 20;  // 256 MiB
constexpr std::int64_t kMaxSoundFileBytes = std::int64_t{256} << 20;  // 256 MiB
constexpr std::int64_t kMaxReplayFileBytes = std::int64_t{64} << 20;  // 64 MiB

// The one way outside files are read. Opens regular files only: a missing path, a directory,
// a device, a named pipe or a socket is refused without being opened for reading. Takes the
// size first and refuses a file of more than limit bytes before reading any of it, then reads
// exactly that many bytes. On refusal, error (when given) says why, naming the path.
std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::string& path, std::int64_t limit,
                                                       std::string* error);

namespace internal {
// An allocator whose vectors leave new elements as they are when they grow (resize does not
// clear them), for buffers a read fills whole.
template <class T>
struct UnclearedAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UnclearedAllocator<U>;
  };
  UnclearedAllocator() = default;
  template <class U>
  UnclearedAllocator(const UnclearedAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
}  // namespace internal

// Bytes of a file as ReadFileBuffer reads them: a vector whose new elements are not cleared
// when it grows.
using FileBuffer = std::vector<std::uint8_t, internal::UnclearedAllocator<std::uint8_t>>;

// ReadFileBytes into memory the read fills without clearing it first: for model files, where
// clearing megabytes before reading them costs up to a tenth of a load.
std::optional<FileBuffer> ReadFileBuffer(const std::string& path, std::int64_t limit,
                                         std::string* error);

// An open outside file, for a reader that takes parts of it where they are needed (ReadFileBytes
// reads one whole).
class FileReader {
 public:
  FileReader() = default;
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;
  ~FileReader();

  // Opens path as ReadFileBytes does: regular files of at most limit bytes only; false, with
  // the reason in error when given, when it is refused.
  bool Open(const std::string& path, std::int64_t limit, std::string* error);
  std::int64_t Size() const { return size_; }  // as the file was opened
  // Up to count bytes from offset into dst, fewer only where the file has shrunk since it was
  // opened; -1, with the reason in error when given, when reading fails.
  std::int64_t ReadAt(std::int64_t offset, void* dst, std::size_t count, std::string* error);

 private:
  int fd_ = -1;
  std::int64_t size_ = 0;
  std::string path_;
};
std::string CurrentDir();                  // absolute, forward slashes, no trailing slash
// The folder of the running program's executable (absolute, forward slashes, UTF-8); empty
// where there is none (the web).
std::string ProgramDir();
bool ChangeDir(const std::string& path);  // false when it cannot (the current directory stays)

// Restores the current directory when it goes out of scope (loaders change into a model's folder).
class DirGuard {
 public:
  DirGuard();
  ~DirGuard();
  DirGuard(const DirGuard&) = delete;
  DirGuard& operator=(const DirGuard&) = delete;

 private:
  std::string saved_;
};

}  // namespace platform
