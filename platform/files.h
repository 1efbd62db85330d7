// File system helpers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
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
