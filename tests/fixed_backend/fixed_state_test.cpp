// The fixed-function backend's own OpenGL state (run under xvfb-run). The render tests check
// what the device was given and what it drew, on every backend; these check that this backend
// hands it to OpenGL's fixed-function pipeline as it should, and leaves no texture unit behind.
#include "platform/device/device.h"
#include "tests/render/render_fixture.h"

namespace {

class FixedStateTest : public RenderTest {
 protected:
  static void SetUpTestSuite() {
    if (!g_world.gl_ready) gfx::SelectBackend(gfx::Backend::kFixed, 0);
    RenderTest::SetUpTestSuite();
  }
  void SetUp() override {
    RenderTest::SetUp();
    ASSERT_EQ(gfx::GetCaps().backend, gfx::Backend::kFixed);
  }

  // Texture state that must be off on every unit after a mesh has drawn.
  static void ExpectUnitsReset(int units) {
    for (int i = 0; i < units; ++i) {
      glActiveTexture(GL_TEXTURE0 + i);
      glClientActiveTexture(GL_TEXTURE0 + i);
      EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)) << i;
      EXPECT_FALSE(glIsEnabled(GL_TEXTURE_CUBE_MAP)) << i;
      EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_S)) << i;
      EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_R)) << i;
      EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY)) << i;
      GLfloat m[16];
      glGetFloatv(GL_TEXTURE_MATRIX, m);
      for (int k = 0; k < 16; ++k) EXPECT_FLOAT_EQ(m[k], k % 5 == 0 ? 1.0f : 0.0f) << i;
    }
    // The device left unit 0 active: so must this.
    glActiveTexture(GL_TEXTURE0);
    glClientActiveTexture(GL_TEXTURE0);
  }

  // A full-bright quad in front of the camera the test made.
  static TMesh* Quad() {
    TMesh* mesh = CreateMesh(nullptr);
    AddQuad(mesh, -1, -1, 1, 1, 5);
    EntityFX(mesh, 1);
    return mesh;
  }
};

TEST_F(FixedStateTest, TextureUnitsAreSwitchedOffAfterEachMesh) {
  MakeCamera();
  TMesh* quad = Quad();
  TTexture* red = SolidTexture(255, 0, 0);
  TTexture* sphere = SolidTexture(0, 255, 0, 64);
  EntityTexture(quad, red, 0, 0);
  EntityTexture(quad, sphere, 0, 1);
  RenderWorld();
  ExpectUnitsReset(2);
  TTexture* cube = TTexture::CreateCubeMapTexture(8, 8, 128, nullptr);
  ASSERT_NE(cube, nullptr);
  EntityTexture(quad, cube, 0, 2);
  SetCubeMode(cube, 1);
  RenderWorld();
  ExpectUnitsReset(3);
}

TEST_F(FixedStateTest, OpenGlLightsFollowTheDevicesLights) {
  MakeCamera();
  TLight* sun = CreateLight(1, nullptr);
  TLight* lamp = CreateLight(3, nullptr);
  LightRange(lamp, 4);
  LightConeAngles(lamp, 10, 50);
  LightColor(lamp, 255, 0, 127.5f);
  PositionEntity(lamp, 1, 2, 3, 0);
  TurnEntity(lamp, 20, 30, 0, 0);
  RenderWorld();
  for (int i = 0; i < 2; ++i) {
    const GLenum id = GL_LIGHT0 + i;
    const gfx::Light& l = gfx::LightSet(i);
    EXPECT_TRUE(glIsEnabled(id));
    GLfloat v[4];
    // Positions and directions were given in eye space, so OpenGL keeps them as given.
    glGetLightfv(id, GL_POSITION, v);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(v[k], l.position[k], 1e-5) << i;
    glGetLightfv(id, GL_SPOT_DIRECTION, v);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(v[k], l.spot_direction[k], 1e-5) << i;
    glGetLightfv(id, GL_DIFFUSE, v);
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(v[k], l.diffuse[k]) << i;
    glGetLightfv(id, GL_SPECULAR, v);
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(v[k], l.specular[k]) << i;
    glGetLightfv(id, GL_CONSTANT_ATTENUATION, v);
    EXPECT_FLOAT_EQ(v[0], l.constant_attenuation) << i;
    glGetLightfv(id, GL_LINEAR_ATTENUATION, v);
    EXPECT_FLOAT_EQ(v[0], l.linear_attenuation) << i;
    glGetLightfv(id, GL_SPOT_CUTOFF, v);
    EXPECT_FLOAT_EQ(v[0], l.spot_cutoff) << i;
    glGetLightfv(id, GL_SPOT_EXPONENT, v);
    EXPECT_FLOAT_EQ(v[0], l.spot_exponent) << i;
  }
  EXPECT_FLOAT_EQ(gfx::LightSet(1).spot_cutoff, 25.0f);
  FreeEntity(sun);
  EXPECT_FALSE(glIsEnabled(GL_LIGHT1));  // the highest one in use goes off
  EXPECT_FALSE(gfx::LightOn(1));
}

TEST_F(FixedStateTest, MaterialFogAndMatricesAreTheDevicesOwn) {
  TCamera* camera = MakeCamera();
  CameraFogMode(camera, 1);
  CameraFogRange(camera, 2, 30);
  TMesh* quad = Quad();
  EntityShininess(quad, 0.25f);
  EntityColor(quad, 255, 51, 102);
  PositionEntity(camera, 0.5f, -0.25f, 0, 0);
  RenderWorld();
  GLfloat diffuse[4], specular[4];
  glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
  glGetMaterialfv(GL_FRONT, GL_SPECULAR, specular);
  for (int k = 0; k < 4; ++k) {
    EXPECT_FLOAT_EQ(diffuse[k], gfx::LastMaterial().color[k]) << k;
    EXPECT_FLOAT_EQ(specular[k], 0.25f) << k;
  }
  EXPECT_TRUE(glIsEnabled(GL_FOG));
  GLfloat fog_start = 0, fog_end = 0;
  glGetFloatv(GL_FOG_START, &fog_start);
  glGetFloatv(GL_FOG_END, &fog_end);
  EXPECT_FLOAT_EQ(fog_start, 2);
  EXPECT_FLOAT_EQ(fog_end, 30);
  GLfloat projection[16], modelview[16];
  glGetFloatv(GL_PROJECTION_MATRIX, projection);
  glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
  for (int k = 0; k < 16; ++k) {
    EXPECT_EQ(projection[k], gfx::CameraProjection()[k]) << k;
    EXPECT_EQ(modelview[k], gfx::CameraView()[k]) << k;
    EXPECT_EQ(static_cast<double>(projection[k]), camera->proj_mat[k]) << k;
  }
  CameraFogMode(camera, 0);
  RenderWorld();
  EXPECT_FALSE(glIsEnabled(GL_FOG));
}

// The state block's bits as OpenGL's enables and polygon mode, through Wireframe and the 2D
// hand-over (BeginFlat2D gives OpenGL back without lighting or depth test).
TEST_F(FixedStateTest, TheStateBlockReachesOpenGlsEnables) {
  MakeCamera();
  RenderWorld();
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  GLint mode[2] = {0, 0};
  Wireframe(1);
  glGetIntegerv(GL_POLYGON_MODE, mode);
  EXPECT_EQ(mode[0], GL_LINE);
  Wireframe(0);
  glGetIntegerv(GL_POLYGON_MODE, mode);
  EXPECT_EQ(mode[0], GL_FILL);
  Text(10, 10, "W");
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  BeginFlat2D();
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  EndFlat2D();
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
}

// The window's accumulation buffer (this backend's antialiasing) as the context has it.
TEST_F(FixedStateTest, AccumulationBufferIsReportedAsTheContextHasIt) {
  GLint bits = 0;
  glGetIntegerv(GL_ACCUM_RED_BITS, &bits);
  EXPECT_EQ(platform::HasAccumBuffer(), bits > 0);
  EXPECT_EQ(gfx::GetCaps().accumulation, bits > 0);
}

// The device's record of a buffer is what OpenGL holds.
TEST_F(FixedStateTest, BuffersHoldWhatTheDeviceSays) {
  const gfx::Buffer b = gfx::CreateBuffer(gfx::BufferKind::kVertex);
  ASSERT_NE(b, 0u);
  const float data[5] = {1, 2, 3, 4, 5};
  gfx::UploadBuffer(b, sizeof data, data);
  // Read behind the device's back, with its binding put back as it was.
  GLint size = -1, bound = 0;
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
  glBindBuffer(GL_ARRAY_BUFFER, b);
  glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
  float third = 0;
  glGetBufferSubData(GL_ARRAY_BUFFER, 2 * sizeof(float), sizeof third, &third);
  glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(bound));
  EXPECT_EQ(size, gfx::BufferSize(b));
  EXPECT_EQ(third, 3.0f);
  float read = 0;
  EXPECT_TRUE(gfx::ReadBuffer(b, 2 * sizeof(float), sizeof read, &read));
  EXPECT_EQ(read, 3.0f);
  EXPECT_FALSE(gfx::ReadBuffer(b, 4 * sizeof(float), 2 * sizeof(float), &read));  // past the end
  gfx::DeleteBuffer(b);
  EXPECT_FALSE(glIsBuffer(b));
  EXPECT_EQ(gfx::BufferSize(b), -1);
}

}  // namespace
