// Every reader of outside files (model bytes, images, sounds, replays) refuses a device, a named
// pipe, a folder and a file over its limit at once, with a reason, and never opens a pipe for
// reading (which would wait for a writer forever) or reads a device (which never ends).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/audio_mixer.h"
#include "platform/files.h"
#include "platform/pixmap.h"
#include "platform/replay.h"
#include "platform/stream.h"
#include "tests/support/outside_files.h"
#include "tests/support/scratch.h"

namespace {

struct Reader {
  const char* name;
  // Reads path; true when it was taken, the reason in *error otherwise.
  std::function<bool(const std::string& path, std::string* error)> read;
};

const Reader kReaders[] = {
    {"ReadFileBytes", [](const std::string& p, std::string* e) {
       return platform::ReadFileBytes(p, platform::kMaxModelFileBytes, e).has_value();
     }},
    {"FileReader::Open", [](const std::string& p, std::string* e) {
       platform::FileReader file;
       return file.Open(p, platform::kMaxModelFileBytes, e);
     }},
    {"ReadStream::Open", [](const std::string& p, std::string* e) {
       platform::ReadStream stream;
       return stream.Open(p, e);
     }},
    {"LoadPixmap", [](const std::string& p, std::string* e) {
       return platform::LoadPixmap(p, e) != nullptr;
     }},
    {"LoadSoundData", [](const std::string& p, std::string* e) {
       return platform::internal::LoadSoundData(p, e) != nullptr;
     }},
    {"Replay::Load", [](const std::string& p, std::string* e) {
       platform::Replay replay;
       return replay.Load(p, *e);
     }},
};

class OutsideFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test_scratch::Folder("outside_files_" + test_scratch::TestStem());
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).generic_string(); }

  // Every reader refuses path within a second, with a reason that holds `reason`.
  static void ExpectRefusedAtOnce(const std::string& path, const std::string& reason) {
    for (const Reader& reader : kReaders) {
      std::string error;
      const auto start = std::chrono::steady_clock::now();
      EXPECT_FALSE(reader.read(path, &error)) << reader.name << " took " << path;
      const double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      EXPECT_LT(seconds, 1.0) << reader.name << " on " << path;
      EXPECT_NE(error.find(reason), std::string::npos) << reader.name << ": " << error;
      EXPECT_NE(error.find(path), std::string::npos) << reader.name << ": " << error;
    }
  }
  std::filesystem::path dir_;
};

TEST_F(OutsideFiles, ADeviceIsRefusedUnread) {
#ifdef _WIN32
  // Windows' devices may have no entry in the file system at all (wine says no file of that
  // name): either way, not a regular file, and refused at once.
  EXPECT_NE(platform::FileType(test_support::kEndlessDevice), platform::kRegularFile);
  ExpectRefusedAtOnce(test_support::kEndlessDevice, "");
#else
  EXPECT_EQ(platform::FileType(test_support::kEndlessDevice), platform::kOtherFile);
  ExpectRefusedAtOnce(test_support::kEndlessDevice, "character device");
#endif
}

TEST_F(OutsideFiles, ANamedPipeIsRefusedUnopened) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows' named pipes are not files of the file system";
#else
  test_support::WatchedPipe pipe(Path("pipe.png"));
  EXPECT_EQ(platform::FileType(pipe.Path()), platform::kOtherFile);
  ExpectRefusedAtOnce(pipe.Path(), "named pipe");
  EXPECT_FALSE(pipe.Opened()) << "a reader opened the pipe";
#endif
}

TEST_F(OutsideFiles, AFolderIsRefused) { ExpectRefusedAtOnce(dir_.generic_string(), "directory"); }

TEST_F(OutsideFiles, AFileOverItsLimitIsRefusedBeforeReading) {
  // Two gigabytes of holes: over every reader's limit, and nothing on disk.
  const std::string path = Path("huge.ogg");
  test_support::MakeSparseFile(path, 2LL << 30);
  ExpectRefusedAtOnce(path, "too large");
}

TEST_F(OutsideFiles, ASizeOverFourGigabytesIsNotTakenForItsLow32Bits) {
  // 4 GiB and 10 bytes: read as a 32-bit size (Windows' plain stat), 10 bytes, under the limit.
  const std::string path = Path("wraps.bin");
  test_support::MakeSparseFile(path, (4LL << 30) + 10);
  std::string error;
  EXPECT_FALSE(platform::ReadFileBytes(path, 100, &error).has_value());
  EXPECT_NE(error.find("too large (4294967306 bytes"), std::string::npos) << error;
}

TEST_F(OutsideFiles, TheLimitIsTheFilesSize) {
  const std::string path = Path("ten.bin");
  test_support::MakeSparseFile(path, 10);
  std::string error;
  EXPECT_TRUE(platform::ReadFileBytes(path, 10, &error).has_value()) << error;
  EXPECT_FALSE(platform::ReadFileBytes(path, 9, &error).has_value());
  EXPECT_NE(error.find("too large (10 bytes, the limit is 9)"), std::string::npos) << error;
  EXPECT_FALSE(platform::ReadFileBytes(Path("absent"), 10, &error).has_value());
  EXPECT_NE(error.find("file not found"), std::string::npos) << error;
}

// A reader that takes parts of a file (the glTF reader takes a binary file's head, then its BIN
// chunk) reads them where they lie, and as much as there is at the end.
TEST_F(OutsideFiles, PartsOfAFileAreReadWhereTheyLie) {
  const std::string path = Path("hundred.bin");
  {
    std::vector<char> bytes(100);
    for (int i = 0; i < 100; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<char>(i);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  platform::FileReader file;
  std::string error;
  ASSERT_TRUE(file.Open(path, 100, &error)) << error;
  EXPECT_EQ(file.Size(), 100);
  std::uint8_t part[10] = {};
  const struct {
    std::int64_t offset;
    std::size_t count;
    std::int64_t got;
  } reads[] = {{10, 5, 5}, {0, 10, 10}, {95, 10, 5}, {100, 10, 0}, {40, 0, 0}};
  for (const auto& r : reads) {
    EXPECT_EQ(file.ReadAt(r.offset, part, r.count, &error), r.got) << r.offset << ": " << error;
    for (std::int64_t i = 0; i < r.got; ++i) EXPECT_EQ(part[i], r.offset + i);
  }
  EXPECT_EQ(file.ReadAt(-1, part, 1, &error), -1);
  EXPECT_NE(error.find(path), std::string::npos) << error;
  const std::optional<platform::FileBuffer> whole = platform::ReadFileBuffer(path, 100, &error);
  ASSERT_TRUE(whole.has_value()) << error;
  ASSERT_EQ(whole->size(), 100u);
  EXPECT_EQ((*whole)[99], 99);
}

}  // namespace
