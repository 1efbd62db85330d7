// The B3D chunk writer: lengths patched through nesting, and the byte layouts of its helpers.
#include "engine/model/b3d_writer.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/assets/b3d_file.h"

namespace {

std::int32_t IntAt(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  b3d_file::Cursor c(bytes.data() + at, 4);
  return c.Int();
}

TEST(B3DWriter, NestedLengthsArePatchedOnClose) {
  b3d::ChunkWriter out;
  b3d::BeginFile(out, 1);
  b3d::BeginNode(out, {"root", {1, 2, 3}, {1, 1, 1}, {}});
  b3d::BeginNode(out, {"child", {}, {2, 2, 2}, {0.5f, 0.5f, 0.5f, 0.5f}});
  b3d::BeginMesh(out, -1);
  b3d::WriteTris(out, 3, {0, 1, 2});
  EXPECT_EQ(out.Depth(), 4);  // BB3D, two NODEs and MESH; TRIS closes itself
  out.End();
  out.End();
  out.End();
  b3d::WriteAnim(out, 0, 10, 30.0f);  // a sibling of the root node
  out.End();
  const std::vector<std::uint8_t>& bytes = out.Bytes();

  // BB3D covers the whole file; each chunk's length is its content after the length field.
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "BB3D");
  EXPECT_EQ(IntAt(bytes, 4), static_cast<std::int32_t>(bytes.size() - 8));
  const std::vector<b3d_file::Chunk> top = b3d_file::ParseChunks(bytes.data(), bytes.size());
  ASSERT_EQ(top.size(), 1u);
  ASSERT_EQ(top[0].children.size(), 2u);
  const b3d_file::Chunk& root = top[0].children[0];
  EXPECT_EQ(root.tag, "NODE");
  EXPECT_STREQ(reinterpret_cast<const char*>(root.head.data()), "root");
  ASSERT_EQ(root.children.size(), 1u);
  const b3d_file::Chunk& child = root.children[0];
  ASSERT_EQ(child.children.size(), 1u);
  EXPECT_EQ(child.children[0].tag, "MESH");
  ASSERT_EQ(child.children[0].children.size(), 1u);
  EXPECT_EQ(child.children[0].children[0].tag, "TRIS");
  EXPECT_EQ(child.children[0].children[0].head.size(), 16u);  // brush id and three indices
  EXPECT_EQ(top[0].children[1].tag, "ANIM");

  // Node fields: name, position, scale, then the quaternion as w, x, y, z.
  b3d_file::Cursor c(child.head.data(), child.head.size());
  EXPECT_EQ(c.String(), "child");
  for (float expected : {0.f, 0.f, 0.f, 2.f, 2.f, 2.f, 0.5f, 0.5f, 0.5f, 0.5f}) EXPECT_EQ(c.Float(), expected);
}

TEST(B3DWriter, VertexLayoutFollowsFlagsAndCoordinateSets) {
  b3d::VertexBlock v;
  v.flags = b3d::kVertexNormals | b3d::kVertexColors;
  v.tc_sets = 2;
  v.tc_size = 3;
  v.positions = {1, 2, 3, 4, 5, 6};
  v.normals = {0, 1, 0, 0, 0, 1};
  v.colors = {1, 0.5f, 0.25f, 1, 0, 0, 0, 0.5f};
  for (int i = 0; i < 12; ++i) v.tex_coords.push_back(0.1f * i);
  b3d::ChunkWriter out;
  b3d::WriteVrts(out, v);
  const std::vector<std::uint8_t>& bytes = out.Bytes();
  ASSERT_EQ(bytes.size(), 8u + 12u + 2u * (12 + 12 + 16 + 24));
  b3d_file::Cursor c(bytes.data() + 8, bytes.size() - 8);
  EXPECT_EQ(c.Int(), 3);
  EXPECT_EQ(c.Int(), 2);
  EXPECT_EQ(c.Int(), 3);
  // Second vertex: position, normal, colour, then set 0 and set 1 of three components each.
  for (int i = 0; i < 16; ++i) c.Float();
  for (float expected : {4.f, 5.f, 6.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 0.5f}) EXPECT_EQ(c.Float(), expected);
  for (int i = 6; i < 12; ++i) EXPECT_FLOAT_EQ(c.Float(), 0.1f * i);
  EXPECT_TRUE(c.AtEnd());

  b3d::VertexBlock bad = v;
  bad.colors.pop_back();
  EXPECT_THROW(b3d::WriteVrts(out, bad), std::invalid_argument);
  bad = v;
  bad.tc_size = 2;
  EXPECT_THROW(b3d::WriteVrts(out, bad), std::invalid_argument);
}

TEST(B3DWriter, BrushesTexturesBonesAndKeys) {
  b3d::ChunkWriter out;
  b3d::WriteTexs(out, {{"a.png", 9 | 0x10000, 3, 0.5f, 0.25f, 2, 4, 1.5f}});
  b3d::WriteBrus(out, 2, {{"one", 1, 0, 0, 1, 0, 1, 0, {4}}, {"two", 0, 1, 0, 1, 0, 1, 0, {1, 2, 3}}});
  b3d::WriteBone(out, {{7, 0.25f}});
  b3d::WriteKeys(out, b3d::kKeyPosition | b3d::kKeyRotation, {{5, {1, 2, 3}, {9, 9, 9}, {0.5f, 0.1f, 0.2f, 0.3f}}});
  const std::vector<std::uint8_t>& bytes = out.Bytes();
  const std::vector<b3d_file::Chunk> chunks = b3d_file::ParseChunks(bytes.data(), bytes.size());
  ASSERT_EQ(chunks.size(), 4u);

  b3d_file::Cursor texs(chunks[0].head.data(), chunks[0].head.size());
  EXPECT_EQ(texs.String(), "a.png");
  EXPECT_EQ(texs.Int(), 9 | 0x10000);
  EXPECT_EQ(texs.Int(), 3);
  for (float expected : {0.5f, 0.25f, 2.f, 4.f, 1.5f}) EXPECT_EQ(texs.Float(), expected);

  // Texture ids are padded with -1 or cut to the chunk's count.
  b3d_file::Cursor brus(chunks[1].head.data(), chunks[1].head.size());
  EXPECT_EQ(brus.Int(), 2);
  EXPECT_EQ(brus.String(), "one");
  for (int i = 0; i < 7; ++i) brus.Int();
  EXPECT_EQ(brus.Int(), 4);
  EXPECT_EQ(brus.Int(), -1);
  EXPECT_EQ(brus.String(), "two");
  for (int i = 0; i < 7; ++i) brus.Int();
  EXPECT_EQ(brus.Int(), 1);
  EXPECT_EQ(brus.Int(), 2);
  EXPECT_TRUE(brus.AtEnd());

  EXPECT_EQ(chunks[2].head.size(), 8u);
  // Keys: flags, then per key the frame and only the flagged parts (no scale here).
  b3d_file::Cursor keys(chunks[3].head.data(), chunks[3].head.size());
  EXPECT_EQ(keys.Int(), 5);
  EXPECT_EQ(keys.Int(), 5);
  for (float expected : {1.f, 2.f, 3.f, 0.5f, 0.1f, 0.2f, 0.3f}) EXPECT_EQ(keys.Float(), expected);
  EXPECT_TRUE(keys.AtEnd());
}

TEST(B3DWriter, RefusesMisuse) {
  b3d::ChunkWriter out;
  EXPECT_THROW(out.Begin("TOOLONG"), std::invalid_argument);
  EXPECT_THROW(out.End(), std::logic_error);
  out.Begin("NODE");
  EXPECT_THROW(out.Bytes(), std::logic_error);
  EXPECT_THROW(b3d::WriteTris(out, 0, {0, 1}), std::invalid_argument);
}

}  // namespace
