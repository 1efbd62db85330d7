// Surface buffer objects against a real OpenGL context (run under xvfb-run): what each upload
// sends, buffer lengths after growth, partner surfaces holding coordinates only, and release,
// as the render device holds them (on either backend).
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/engine.h"
#include "platform/device/device.h"
#include "tests/support/gl_fixture.h"

namespace {

class VboTest : public GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    if (HasFatalFailure()) return;
    while (glGetError() != GL_NO_ERROR) {
    }  // errors left by earlier set-up are not ours
  }

  // Expects every buffer of s to hold exactly no_verts vertices / no_tris triangles.
  static void ExpectFullLengths(TSurface* s) {
    const std::int64_t nv = s->no_verts, nt = s->no_tris;
    const std::int64_t f = sizeof(float);
    EXPECT_EQ(gfx::BufferSize(s->vbo_id[0]), nv * 3 * f);
    EXPECT_EQ(gfx::BufferSize(s->vbo_id[1]), nv * 2 * f);
    EXPECT_EQ(gfx::BufferSize(s->vbo_id[2]), nv * 2 * f);
    EXPECT_EQ(gfx::BufferSize(s->vbo_id[3]), nv * 3 * f);
    EXPECT_EQ(gfx::BufferSize(s->vbo_id[4]), nv * 4 * f);
    EXPECT_EQ(gfx::BufferSize(s->vbo_id[5]),
              nt * 3 * static_cast<std::int64_t>(sizeof(std::uint16_t)));
  }

  // A strip of quads: 2 * quads + 2 vertices, 2 * quads triangles.
  static void AddStrip(TSurface* s, int quads) {
    const int first = s->no_verts;
    for (int i = 0; i <= quads; ++i) {
      s->AddVertex(static_cast<float>(i), 0, 0, 0, 0, 0);
      s->AddVertex(static_cast<float>(i), 1, 0, 0, 1, 0);
    }
    for (int i = 0; i < quads; ++i) {
      const int a = first + 2 * i;
      s->AddTriangle(a, a + 1, a + 3);
      s->AddTriangle(a, a + 3, a + 2);
    }
  }
};

TEST_F(VboTest, FirstUploadSendsEveryArray) {
  Ref<TSurface> s(new TSurface);
  AddStrip(s, 150);
  s->UpdateVBO();
  for (int i = 0; i < 6; ++i) EXPECT_NE(s->vbo_id[i], 0u) << i;
  EXPECT_EQ(s->vbo_id[6], 0u);
  EXPECT_EQ(s->reset_vbo, 0);
  ExpectFullLengths(s);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// AddTriangle marks coordinates, texture coordinates and triangles only; normals and colours
// must still follow the new vertex count so a draw never reads past their end.
TEST_F(VboTest, GrowthReuploadsArraysWhoseLengthNoLongerMatches) {
  Ref<TSurface> s(new TSurface);
  AddStrip(s, 150);
  s->UpdateVBO();
  AddStrip(s, 200);
  ASSERT_EQ(s->reset_vbo, kVboCoords | kVboTexCoords | kVboTris);
  s->UpdateVBO();
  ExpectFullLengths(s);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(s->vbo_count[i], s->no_verts) << i;
  EXPECT_EQ(s->vbo_count[5], s->no_tris);

  // Clearing shrinks every buffer to nothing.
  s->ClearSurface(1, 1);
  s->UpdateVBO();
  ExpectFullLengths(s);
}

TEST_F(VboTest, OnlyMarkedArraysAreSent) {
  Ref<TSurface> s(new TSurface);
  AddStrip(s, 150);
  s->UpdateVBO();
  // Change colour and coordinates behind the accessors' backs, then mark coordinates only.
  s->vert_col[0] = 0.25f;
  s->vert_coords[0] = 42.0f;
  s->reset_vbo = kVboCoords;
  s->UpdateVBO();
  float colour = -1, coord = -1;
  ASSERT_TRUE(gfx::ReadBuffer(s->vbo_id[4], 0, sizeof colour, &colour));
  ASSERT_TRUE(gfx::ReadBuffer(s->vbo_id[0], 0, sizeof coord, &coord));
  EXPECT_EQ(colour, 1.0f);
  EXPECT_EQ(coord, 42.0f);
}

// An animated partner holds coordinates only; its other buffers stay empty.
TEST_F(VboTest, PartnerSurfaceUploadsWhatItHas) {
  Ref<TSurface> s(new TSurface);
  s->no_verts = 4;
  s->vert_coords.assign(12, 1.0f);
  s->UpdateVBO();
  EXPECT_EQ(gfx::BufferSize(s->vbo_id[0]), 48);
  for (int i = 1; i < 5; ++i) EXPECT_EQ(gfx::BufferSize(s->vbo_id[i]), 0) << i;
  EXPECT_EQ(gfx::BufferSize(s->vbo_id[5]), 0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(VboTest, FreeVboReleasesTheNamesAndTheNextUploadStartsAfresh) {
  Ref<TSurface> s(new TSurface);
  AddStrip(s, 150);
  s->UpdateVBO();
  const unsigned old_coords = s->vbo_id[0];
  s->FreeVBO();
  EXPECT_EQ(gfx::BufferSize(old_coords), -1);  // no longer the device's
  for (int i = 0; i < 6; ++i) EXPECT_EQ(s->vbo_id[i], 0u);
  EXPECT_EQ(s->reset_vbo, -1);
  s->UpdateVBO();
  ASSERT_NE(s->vbo_id[0], 0u);
  ExpectFullLengths(s);
}

TEST_F(VboTest, DestroyingASurfaceDeletesItsBuffers) {
  unsigned ids[6];
  {
    Ref<TSurface> s(new TSurface);
    AddStrip(s, 150);
    s->UpdateVBO();
    std::copy(s->vbo_id, s->vbo_id + 6, ids);
    EXPECT_GE(gfx::BufferSize(ids[0]), 0);
  }
  for (unsigned id : ids) EXPECT_EQ(gfx::BufferSize(id), -1) << id;
}

}  // namespace
