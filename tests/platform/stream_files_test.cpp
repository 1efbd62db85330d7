// The little-endian read stream and the file helpers.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/files.h"
#include "platform/stream.h"
#include "tests/support/scratch.h"

namespace {

using platform::ReadStream;
using platform::StreamError;

class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test_scratch::Folder("platform_" + test_scratch::TestStem());
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).generic_string(); }
  void Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    std::ofstream out(Path(name), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::filesystem::path dir_;
};

TEST(ReadStream, ReadsLittleEndianValues) {
  ReadStream stream;
  // The low byte comes first: 34 12 is 0x1234, FE FF FF FF is -2, and 00 00 C0 3F is 0x3FC00000,
  // the float 1.5.
  stream.OpenMemory({0x7F, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xC0, 0x3F, 'h', 'i',
                     0, 'x'},
                    "values");
  EXPECT_EQ(stream.Size(), 15);
  EXPECT_EQ(stream.ReadByte(), 0x7F);
  EXPECT_EQ(stream.ReadShort(), 0x1234);
  EXPECT_EQ(stream.ReadInt(), -2);
  EXPECT_FLOAT_EQ(stream.ReadFloat(), 1.5f);
  EXPECT_EQ(stream.ReadCString(), "hi");
  // The numbers take 1 + 2 + 4 + 4 = 11 bytes and "hi" takes 3, because its terminator is consumed
  // too.
  EXPECT_EQ(stream.Pos(), 14);
  EXPECT_FALSE(stream.Eof());
  EXPECT_EQ(stream.ReadByte(), 'x');
  EXPECT_TRUE(stream.Eof());
}

TEST(ReadStream, ReadsPastTheEndThrowAndNameTheStream) {
  // Each read starts where fewer bytes are left than it needs.
  const struct {
    const char* what;
    int seek;
    // Lambdas without captures convert to plain function pointers, which lets the table hold them.
    void (*read)(ReadStream&);
  } cases[] = {
      {"byte", 7, [](ReadStream& s) { s.ReadByte(); }},
      {"short", 6, [](ReadStream& s) { s.ReadShort(); }},
      {"int", 4, [](ReadStream& s) { s.ReadInt(); }},
      {"float", 5, [](ReadStream& s) { s.ReadFloat(); }},
      {"bytes", 0, [](ReadStream& s) { std::uint8_t b[8]; s.ReadBytes(b, 8); }},
      {"negative count", 0, [](ReadStream& s) { std::uint8_t b[1]; s.ReadBytes(b, -1); }},
      {"string without terminator", 0, [](ReadStream& s) { s.ReadCString(); }},
  };
  for (const auto& c : cases) {
    ReadStream stream;
    // Of these seven bytes, one is left for the short at 6, three for the int at 4 and two for the
    // float at 5. None is zero, so the string read finds no terminator.
    stream.OpenMemory({1, 2, 3, 4, 5, 6, 7}, "level.b3d");
    stream.Seek(c.seek);
    try {
      c.read(stream);
      ADD_FAILURE() << c.what << ": no exception";
    } catch (const StreamError& error) {
      EXPECT_NE(std::string(error.what()).find("level.b3d"), std::string::npos)
          << c.what << ": " << error.what();
      // A caller can catch the error and still know its position; the string read must not advance
      // while it searches.
      EXPECT_EQ(stream.Pos(), c.seek) << c.what << ": a failed read moves nothing";
    }
  }
}

TEST(ReadStream, ReadsUpToTheLastByteSucceed) {
  ReadStream stream;
  stream.OpenMemory({1, 2, 3, 4}, "exact");
  EXPECT_NO_THROW(stream.ReadInt());
  EXPECT_TRUE(stream.Eof());
  std::uint8_t none[1];
  // Reading zero bytes is allowed even at the end, where reading one throws.
  EXPECT_NO_THROW(stream.ReadBytes(none, 0));
  EXPECT_THROW(stream.ReadByte(), StreamError);
}

TEST(ReadStream, SeekIsClampedToTheStream) {
  ReadStream stream;
  stream.OpenMemory({1, 2, 3}, "seek");
  // A seek out of range is no error: -5 goes to 0 and 99 to 3, the end, where the next read would
  // throw.
  stream.Seek(-5);
  EXPECT_EQ(stream.Pos(), 0);
  stream.Seek(99);
  EXPECT_EQ(stream.Pos(), 3);
  EXPECT_TRUE(stream.Eof());
  stream.Seek(1);
  EXPECT_EQ(stream.ReadByte(), 2);
}

TEST(ReadStream, AClosedStreamRefusesReads) {
  ReadStream stream;
  EXPECT_FALSE(stream.IsOpen());
  EXPECT_THROW(stream.ReadByte(), StreamError);
  EXPECT_THROW(stream.ReadCString(), StreamError);
}

TEST_F(TempDir, StreamOpensFilesButNotDirectoriesOrMissingPaths) {
  Write("data.bin", {0x10, 0x20, 0x30});
  ReadStream stream;
  ASSERT_TRUE(stream.Open(Path("data.bin")));
  EXPECT_EQ(stream.Size(), 3);
  EXPECT_EQ(stream.ReadShort(), 0x2010);
  EXPECT_EQ(stream.Name(), Path("data.bin"));
  // This stream still has data.bin open; a failed Open must close it rather than leave the old
  // file readable.
  EXPECT_FALSE(stream.Open(Path("missing.bin")));
  EXPECT_FALSE(stream.IsOpen());
  EXPECT_FALSE(stream.Open(dir_.generic_string()));
}

TEST_F(TempDir, FileTypeTellsFilesFromDirectories) {
  Write("file.txt", {'a'});
  EXPECT_EQ(platform::FileType(Path("file.txt")), platform::kRegularFile);
  EXPECT_EQ(platform::FileType(dir_.generic_string()), platform::kDirectory);
  EXPECT_EQ(platform::FileType(Path("nothing")), platform::kNoFile);
  EXPECT_EQ(platform::FileType(""), platform::kNoFile);
  EXPECT_TRUE(platform::FileExists(Path("file.txt")));
  // FileExists is true for folders as well, so code that needs a regular file has to ask FileType.
  EXPECT_TRUE(platform::FileExists(dir_.generic_string()));
  EXPECT_FALSE(platform::FileExists(Path("nothing")));
}

TEST_F(TempDir, DirGuardRestoresTheCurrentDirectory) {
  const std::string start = platform::CurrentDir();
  ASSERT_FALSE(start.empty());
  // The path uses forward slashes and ends in one only at the root, so a name can be joined on
  // with "/".
  EXPECT_EQ(start.find('\\'), std::string::npos);
  EXPECT_TRUE(start == "/" || start.back() != '/');
  std::filesystem::create_directories(dir_ / "sub");
  {
    // The guard must exist before ChangeDir, since it goes back to the directory that was current
    // when it was made. Leaving the block restores it, before TearDown deletes the folder.
    platform::DirGuard guard;
    ASSERT_TRUE(platform::ChangeDir(Path("sub")));
    // The temporary folder may be reached through a symbolic link, so the expected path is
    // resolved before comparing.
    EXPECT_EQ(platform::CurrentDir(), std::filesystem::canonical(dir_ / "sub").generic_string());
    EXPECT_FALSE(platform::ChangeDir(Path("no_such_dir")));
  }
  EXPECT_EQ(platform::CurrentDir(), start);
}

}  // namespace
