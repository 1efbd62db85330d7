// TTexture: one OpenGL 2D texture per frame, or one cube map, with flags, blend mode,
// coordinate set and texture-matrix settings. Sizes are powers of two, at most 512.
//
// Ownership: brushes hold references to textures. g_world.all_textures holds the textures made
// by CreateTexture / CreateCubeMapTexture without a template and the cube maps loaded from
// files. 2D textures loaded from files or pixel maps live as long as a brush or the program
// holds them (commands hand them out with a user hold that FreeTexture drops). A texture's
// OpenGL names go with it: FreeTexture deletes them early, the destructor at the latest. Every
// texture that exists is in g_world.live_textures, so ClearWorld can reach them all.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "platform/pixmap.h"

class TBrush;

// Texture flags.
enum TextureFlags {
  kTexColor = 1,
  kTexAlpha = 2,
  kTexMasked = 4,
  kTexMipmapped = 8,
  kTexClampU = 16,
  kTexClampV = 32,
  kTexSphereMap = 64,
  kTexCubeMap = 128,
};

using PixmapPtr = std::shared_ptr<platform::Pixmap>;

// The most frames one texture may have (a strip of 128 x 128 frames); more are refused.
constexpr int kMaxTextureFrames = 16384;
// What a texture loaded during a model load costs the load's budget (core/load_budget.h): the
// decoded image and its prepared copy, 4 bytes a texel each, and per frame its OpenGL object
// and storage, mipmaps included, as 4 KiB plus 8 bytes a texel of the uploaded size.
constexpr std::int64_t kTexelBytes = 4;
constexpr std::int64_t kTextureFrameBytes = 4096;
constexpr std::int64_t kUploadedTexelBytes = 8;
// Charges a width x height image held `copies` times and `frames` frames of frame_w x frame_h
// to the load under way; false when they do not fit (true outside a load).
bool ChargeTextureToLoad(std::int64_t width, std::int64_t height, int copies, std::int64_t frame_w,
                         std::int64_t frame_h, int frames);
// The most pixels an image decoded for the load under way may have, leaving room for its
// prepared copy (platform::kMaxImagePixels outside a load).
std::int64_t TextureLoadPixelLimit();
// An image file a model names raises its load's budget by this many bytes per byte of it.
constexpr std::int64_t kBudgetPerImageFileByte = 64;
// Reads and decodes an image file for a texture: within the budget of the load under way
// (which the file raises), its decoded pixels charged to it. None, with the reason in error.
PixmapPtr LoadTexturePixmap(const std::string& path, std::string* error);

class TTexture : public TObject {
 public:
  std::string file;
  int flags = 0;
  int blend = 2;
  int coords = 0;
  float u_scale = 1, v_scale = 1;
  float u_pos = 0, v_pos = 0;
  float angle = 0;
  std::string file_abs;
  int width = 0, height = 0;
  PixmapPtr pixmap;
  std::vector<unsigned> gltex{0};
  std::vector<PixmapPtr> cube_pixmap = std::vector<PixmapPtr>(7);
  int no_frames = 1;
  int no_mipmaps = 0;
  int cube_face = 0;
  int cube_mode = 1;
  int in_scene = 0;

  TTexture();
  ~TTexture() override;

  TTexture* Copy();
  int FreeTexture();
  static TTexture* CreateTexture(int width, int height, int flags, int frames, TTexture* tex);
  static TTexture* LoadTexture(const std::string& file, int flags, TTexture* tex);
  static TTexture* LoadAnimTexture(const std::string& file, int flags, int frame_width,
                                   int frame_height, int first_frame, int frame_count, TTexture* tex);
  static TTexture* LoadTextureFromPixmap(const PixmapPtr& pixmap, int flags, TTexture* tex);
  static TTexture* LoadAnimTextureFromPixmap(const PixmapPtr& pixmap, int flags, int frame_width,
                                             int frame_height, int first_frame, int frame_count,
                                             TTexture* tex);
  static TTexture* CreateCubeMapTexture(int width, int height, int flags, TTexture* tex);
  static TTexture* LoadCubeMapTexture(const std::string& file, int flags, TTexture* tex);
  int TextureBlend(int blend);
  int TextureCoords(int coords);
  int ScaleTexture(float u, float v);
  int PositionTexture(float u, float v);
  int RotateTexture(float angle);
  int TextureWidth() const;
  int TextureHeight() const;
  std::string TextureName() const;
  static TTexture* GetBrushTexture(TBrush* brush, int index);
  static int ClearTextureFilters();
  static int TextureFilter(const std::string& match_text, int flags);
  int SetCubeFace(int face);
  int SetCubeMode(int mode);
  int BackBufferToTex(int mipmap_no, int frame);
  int CountMipmaps() const;
  int MipmapWidth(int mipmap_no) const;
  int MipmapHeight(int mipmap_no) const;
  static int FileFind(std::string& file);
  static std::string FileAbs(const std::string& file);
  TTexture* TexInList();
  int FilterFlags();
  static PixmapPtr AdjustPixmap(const PixmapPtr& pixmap);
  static int Pow2Size(int n);
  static PixmapPtr ApplyAlpha(const PixmapPtr& pixmap);
};
