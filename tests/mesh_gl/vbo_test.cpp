// Surface buffer objects against a real OpenGL context (run under xvfb-run): what each upload
// sends, buffer lengths after growth, partner surfaces holding coordinates only, and release.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/engine.h"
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

  // The render device remembers what it bound: the binding is put back as it was.
  static GLint BufferSize(unsigned id, GLenum target) {
    GLint size = -1, previous = 0;
    glGetIntegerv(target == GL_ARRAY_BUFFER ? GL_ARRAY_BUFFER_BINDING : GL_ELEMENT_ARRAY_BUFFER_BINDING,
                  &previous);
    glBindBuffer(target, id);
    glGetBufferParameteriv(target, GL_BUFFER_SIZE, &size);
    glBindBuffer(target, static_cast<GLuint>(previous));
    return size;
  }

  // Expects every buffer of s to hold exactly no_verts vertices / no_tris triangles.
  static void ExpectFullLengths(TSurface* s) {
    const GLint nv = s->no_verts, nt = s->no_tris;
    const GLint f = sizeof(float);
    EXPECT_EQ(BufferSize(s->vbo_id[0], GL_ARRAY_BUFFER_ARB), nv * 3 * f);
    EXPECT_EQ(BufferSize(s->vbo_id[1], GL_ARRAY_BUFFER_ARB), nv * 2 * f);
    EXPECT_EQ(BufferSize(s->vbo_id[2], GL_ARRAY_BUFFER_ARB), nv * 2 * f);
    EXPECT_EQ(BufferSize(s->vbo_id[3], GL_ARRAY_BUFFER_ARB), nv * 3 * f);
    EXPECT_EQ(BufferSize(s->vbo_id[4], GL_ARRAY_BUFFER_ARB), nv * 4 * f);
    EXPECT_EQ(BufferSize(s->vbo_id[5], GL_ELEMENT_ARRAY_BUFFER_ARB),
              nt * 3 * static_cast<GLint>(sizeof(std::uint16_t)));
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
  glBindBufferARB(GL_ARRAY_BUFFER_ARB, s->vbo_id[4]);
  glGetBufferSubDataARB(GL_ARRAY_BUFFER_ARB, 0, sizeof(float), &colour);
  glBindBufferARB(GL_ARRAY_BUFFER_ARB, s->vbo_id[0]);
  glGetBufferSubDataARB(GL_ARRAY_BUFFER_ARB, 0, sizeof(float), &coord);
  glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
  EXPECT_EQ(colour, 1.0f);
  EXPECT_EQ(coord, 42.0f);
}

// An animated partner holds coordinates only; its other buffers stay empty.
TEST_F(VboTest, PartnerSurfaceUploadsWhatItHas) {
  Ref<TSurface> s(new TSurface);
  s->no_verts = 4;
  s->vert_coords.assign(12, 1.0f);
  s->UpdateVBO();
  EXPECT_EQ(BufferSize(s->vbo_id[0], GL_ARRAY_BUFFER_ARB), 48);
  for (int i = 1; i < 5; ++i) EXPECT_EQ(BufferSize(s->vbo_id[i], GL_ARRAY_BUFFER_ARB), 0) << i;
  EXPECT_EQ(BufferSize(s->vbo_id[5], GL_ELEMENT_ARRAY_BUFFER_ARB), 0);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(VboTest, FreeVboReleasesTheNamesAndTheNextUploadStartsAfresh) {
  Ref<TSurface> s(new TSurface);
  AddStrip(s, 150);
  s->UpdateVBO();
  const unsigned old_coords = s->vbo_id[0];
  s->FreeVBO();
  EXPECT_FALSE(glIsBufferARB(old_coords));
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
    EXPECT_TRUE(glIsBufferARB(ids[0]));
  }
  for (unsigned id : ids) EXPECT_FALSE(glIsBufferARB(id)) << id;
}

}  // namespace
