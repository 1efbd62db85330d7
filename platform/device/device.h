// The render device: the one seam between the engine (and the platform's 2D drawing and text)
// and the graphics API. Every draw, state change, texture and buffer upload and read-back goes
// through these calls; only the backend folders under platform/device/ include OpenGL.
//
// Shape (docs/device.md says more):
// - Resources are small handles (Texture, Buffer; 0 is none). Create, upload, delete.
// - One state block (State) holds the enables, the blend function and the alpha reference.
//   SetState compares it with the block last set and hands only the changed bits to the
//   backend, so nothing is ever read back to learn what is set.
// - Matrices come from the caller: the camera's projection and view (SetCamera), each draw's
//   model matrix; 2D draws carry their own projection and modelview.
// - One call per draw: DrawMesh (indexed triangles from buffers or memory) or DrawUser (a few
//   vertices from memory, for 2D and the game's helpers). No call per vertex or triangle
//   reaches a backend; the immediate builder below collects vertices in memory first.
// - Lights and fog are set once per camera render; the material, texture units and vertex
//   sources travel with each draw.
// Two backends: kFixed (OpenGL 1.x fixed function, the desktop default) and kShader (GLSL,
// written once for GLSL ES 1.00 / 3.00 and desktop GLSL 1.20 / 3.30 core).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace gfx {

enum class Backend { kFixed = 1, kShader = 2 };

// The backend the next window will be opened with (before the window opens; later calls take
// effect at the next window), and for the shader backend the OpenGL context it asks for:
// 0 the best there is (a 3.3 core context, else 2.1), 21 an OpenGL 2.1 context, 33 a 3.3 core
// context. The fixed-function backend always asks for a compatibility context.
void SelectBackend(Backend backend, int context_version);
Backend SelectedBackend();
int SelectedContextVersion();
// "fixed", "shader", "shader:2.1" or "shader:3.3" (also "1" and "2"); false for anything else.
bool ParseBackend(const std::string& name, Backend* backend, int* context_version);
const char* BackendName(Backend backend);  // "fixed" or "shader"

// What the device can do, known once a window is open.
struct Caps {
  Backend backend = Backend::kFixed;
  bool buffers = false;         // vertex and index buffer objects
  int texture_units = 1;        // usable texture units, at most 8
  int max_texture_size = 0;     // largest texture side
  bool accumulation = false;    // AccumClear / AccumAdd / AccumReturn work (antialiasing)
  // Whether vertex arrays drawn from memory are read in place (fixed function); otherwise
  // each draw from memory uploads them, so static geometry belongs in buffers.
  bool client_arrays = true;
  int glsl_version = 0;         // shader backend: 100, 120, 300 or 330 (0 for kFixed)
  std::string context;          // what was made, for example "OpenGL 3.3 core, GLSL 3.30"
  std::string vendor, renderer, version;
};
const Caps& GetCaps();
bool IsOpen();  // a window's context is current and the device is set up on it

// Counts for one frame (reset by EndFrame, which Flip calls).
struct Stats {
  int draw_calls = 0;                // DrawMesh and DrawUser calls
  // Draw calls made to the graphics API: the shader backend draws several small meshes with
  // one (docs/device.md, "Packed draws").
  int api_draw_calls = 0;
  std::int64_t triangles = 0;
  int state_changes = 0;             // SetState calls that changed something
  int program_binds = 0;             // shader programs made current (0 for kFixed)
  int programs = 0;                  // programs built and cached so far
  // Bytes sent to the GPU: buffer objects (UploadBuffer), texture images, and vertex and index
  // data streamed for draws from memory (2D drawing; every draw from memory on the shader
  // backend).
  std::int64_t buffer_bytes_uploaded = 0;
  std::int64_t texture_bytes_uploaded = 0;
  std::int64_t stream_bytes_uploaded = 0;
  std::int64_t BytesUploaded() const {
    return buffer_bytes_uploaded + texture_bytes_uploaded + stream_bytes_uploaded;
  }
  int textures = 0;                  // live textures
  std::int64_t texture_bytes = 0;    // their memory, all levels
  int buffers = 0;                   // live buffers
  std::int64_t buffer_bytes = 0;
  std::uint64_t serial = 0;          // draws since the device opened (never reset)
};
const Stats& FrameStats();      // the frame being drawn
const Stats& LastFrameStats();  // the last finished frame
// Ends the frame's counts, after sending any draws the backend holds: the window calls it
// before it shows the frame.
void EndFrame();
// Sends the mesh draws the backend holds back to draw several with one call (the shader
// backend's packed draws). Every other device call does so first when it must; the engine
// calls it after each camera's draws, so that nothing waits for the next call.
void Flush();

// ---- resources ----

using Texture = std::uint32_t;
using Buffer = std::uint32_t;

enum class TextureKind { k2D, kCube };
// Cube-map faces in upload order of the device: +X, -X, +Y, -Y, +Z, -Z.
enum CubeFace { kPosX = 0, kNegX, kPosY, kNegY, kPosZ, kNegZ };

Texture CreateTexture(TextureKind kind);
// One level of a 2D texture (face -1) or of one cube face from RGBA8 rows, top row first as the
// image's, row_pixels texels apart (0: width). The texture keeps what it had on failure.
void UploadTexture(Texture texture, int face, int level, int width, int height, int row_pixels,
                   const void* rgba);
// Copies the window rectangle (x, y from the bottom left) into a level of a 2D texture
// (face -1) or a cube face.
void CopyToTexture(Texture texture, int face, int level, int x, int y, int width, int height);
void DeleteTexture(Texture texture);
bool TextureExists(Texture texture);  // made here and not deleted
// A level's size (0 x 0 when it was never given), and the level read back as RGBA8 rows in
// upload order (the image's top row first) into width x height x 4 bytes: a blocking read, for
// tests and tools, on desktop OpenGL only (false on the web).
void TextureLevelSize(Texture texture, int face, int level, int* width, int* height);
bool ReadTexture(Texture texture, int face, int level, std::uint8_t* rgba);

enum class BufferKind { kVertex, kIndex };
Buffer CreateBuffer(BufferKind kind);
void UploadBuffer(Buffer buffer, std::size_t bytes, const void* data);
void DeleteBuffer(Buffer buffer);
// What a buffer holds: the length last uploaded (-1: no buffer made here), and its bytes from
// offset, read back (false when they are not all there or the context cannot read a buffer
// back: WebGL 1). For tests and tools.
std::int64_t BufferSize(Buffer buffer);
bool ReadBuffer(Buffer buffer, std::size_t offset, std::size_t bytes, void* out);

// ---- the frame ----

void SetViewport(int x, int y, int width, int height);  // window pixels, y from the bottom
void SetScissor(int x, int y, int width, int height);
// Clears colour and/or depth inside the scissor box while scissoring is on. Depth writes are
// switched on for a depth clear and stay on, as the engine's cameras expect.
void Clear(bool color, bool depth, float r, float g, float b, float a);
// Clears the whole window (colour and depth) whatever the scissor box and write masks.
void ClearWindow(float r, float g, float b);
// Blocking read of a window rectangle as RGBA8, rows bottom-up. For screenshots and tests only.
bool ReadPixels(int x, int y, int width, int height, std::uint8_t* rgba);
// Blocking read of the depth buffer at one pixel (0..1). Tests only.
float ReadDepth(int x, int y);
void Finish();  // waits for the GPU (benchmarks)

// Accumulation (antialiasing): clear the accumulator, add the window's colour with a weight,
// write the accumulator back to the window. Only while Caps::accumulation.
void AccumClear();
void AccumAdd(float weight);
void AccumReturn();

// ---- state ----

enum StateBits : std::uint32_t {
  kBlend = 1u << 0,
  kDepthTest = 1u << 1,
  kDepthWrite = 1u << 2,
  kCullBack = 1u << 3,
  kScissor = 1u << 4,
  kLighting = 1u << 5,
  kColorMaterial = 1u << 6,  // vertex colours stand in for the ambient and diffuse material
  kFlatShade = 1u << 7,
  kFog = 1u << 8,
  kAlphaTest = 1u << 9,      // fragments with alpha below alpha_ref are discarded
  kWireframe = 1u << 10,     // front faces as lines
};

enum class BlendFactor : std::uint8_t { kZero, kOne, kSrcAlpha, kOneMinusSrcAlpha, kDstColor };

struct State {
  std::uint32_t bits = 0;
  BlendFactor src = BlendFactor::kOne;  // OpenGL's start values
  BlendFactor dst = BlendFactor::kZero;
  float alpha_ref = 0.5f;
  bool operator==(const State& o) const {
    return bits == o.bits && src == o.src && dst == o.dst && alpha_ref == o.alpha_ref;
  }
  bool operator!=(const State& o) const { return !(*this == o); }
};
void SetState(const State& state);
const State& CurrentState();  // the block last set (a copy kept here, not read from the GPU)

// The camera of the draws that follow: column-major 4 x 4 matrices as OpenGL takes them.
void SetCamera(const float* projection, const float* view);
const float* CameraProjection();
const float* CameraView();

// One light, in eye space (positions and directions already carried by the view).
struct Light {
  float position[4] = {0, 0, 1, 0};  // w = 0: a direction towards the light
  float diffuse[4] = {1, 1, 1, 1};
  float specular[4] = {0, 0, 0, 1};
  float constant_attenuation = 1;
  float linear_attenuation = 0;
  float spot_direction[3] = {0, 0, -1};
  float spot_cutoff = 180;  // degrees; 180: no cone
  float spot_exponent = 0;
};
constexpr int kMaxLights = 8;
void SetLight(int index, const Light& light);
void EnableLight(int index, bool on);
const Light& LightSet(int index);  // what the device holds for light index (0 .. 7)
bool LightOn(int index);
// Linear fog in eye distance; used by draws while kFog is set.
void SetFog(float start, float end, float r, float g, float b);

// ---- draws ----

enum class TexEnv : std::uint8_t { kReplace, kModulate, kAdd, kDot3, kModulate2x };
enum class TexGen : std::uint8_t {
  kNone,        // the coordinate set's own values
  kSphere,      // sphere map (s, t)
  kReflection,  // cube maps: eye-space reflection vector (s, t, r)
  kNormal,      // cube maps: eye-space normal
  kKeep,        // cube maps: the mode the unit had last (eye linear, s and t from eye x and y,
                // before any); for cube modes that name no generation
};

struct TextureUnit {
  Texture texture = 0;  // 0: the unit is off
  bool cube = false;
  bool mipmapped = false;  // trilinear filter; otherwise linear (cube maps: nearest)
  bool clamp_u = false, clamp_v = false;
  TexEnv env = TexEnv::kModulate;
  TexGen gen = TexGen::kNone;
  std::uint8_t coord_set = 0;  // 0 or 1
  float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};
constexpr int kMaxTextureUnits = 8;

// The front-face material and the light model's ambient colour of one draw.
struct Material {
  float color[4] = {1, 1, 1, 1};  // ambient and diffuse
  float specular = 0;             // grey level of the specular colour (alpha too)
  float shininess = 100;
  float ambient_light[3] = {0.5f, 0.5f, 0.5f};
};

// A vertex array: a buffer (read from offset 0) or memory; neither: the array is absent.
struct Stream {
  Buffer buffer = 0;
  const float* data = nullptr;
};

struct MeshDraw {
  const float* model = nullptr;  // the mesh's matrix, applied after the camera's view
  Stream position;               // 3 floats a vertex
  Stream normal;                 // 3 floats
  Stream color;                  // 4 floats
  Stream uv[2];                  // 2 floats each
  Buffer index_buffer = 0;       // 16-bit indices in a buffer, or in memory:
  const std::uint16_t* indices = nullptr;
  int index_count = 0;
  int vertex_count = 0;  // every index is below this
  Material material;
  int unit_count = 0;  // units 0 .. unit_count - 1 are described
  TextureUnit units[kMaxTextureUnits];
};
// Draws indexed triangles with the current state, camera, lights and fog.
void DrawMesh(const MeshDraw& draw);
const Material& LastMaterial();  // the material of the last DrawMesh (tools and tests)

struct UserVertex {
  float x, y, z;
  float r, g, b, a;
  float u, v;
};
enum class Primitive { kTriangles, kTriangleStrip };
struct UserDraw {
  const float* projection = nullptr;  // null: the camera's
  const float* modelview = nullptr;   // null: the camera's view
  Primitive primitive = Primitive::kTriangles;
  const UserVertex* vertices = nullptr;
  int vertex_count = 0;
  Texture texture = 0;  // 2D, modulated by the vertex colour; linear, clamped to its edges
};
// Draws vertices from memory with the current state; the caller's state for them is normally
// unlit (no kLighting): the vertex colour, times the texture when one is given, is the colour.
void DrawUser(const UserDraw& draw);

// An immediate builder over DrawUser for code written vertex by vertex: Begin, then Color and
// Vertex calls that only fill memory, and End, which draws them with the current state and the
// camera's matrices. kQuads is cut into two triangles a quad.
enum class Immediate { kTriangles, kTriangleStrip, kQuads };
void Begin(Immediate primitive);
void Color(float r, float g, float b, float a);
void Vertex(float x, float y, float z);
void End();

// ---- the window's side ----

namespace internal {
// Called by the window module once its context is current (true: usable) and before the
// context goes away. proc_address looks up an entry point of the current context.
bool Open(void* (*proc_address)(const char*), bool has_accumulation);
void Close();
// The window's drawing area, whenever it changes (the shader backend's offscreen targets follow
// it).
void SetWindowSize(int width, int height);
}  // namespace internal

}  // namespace gfx
