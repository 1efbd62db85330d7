// Internal to the texture files: image preparation and the uploads to the render device shared
// by 2D textures, animation strips and cube maps.
#pragma once

#include <string>
#include <vector>

#include "engine/mesh/texture.h"

namespace texture_internal {

// False (with a debug-log line) when `faces` images of width x height RGBA texels would pass
// the allocation limit for sizes from arguments (platform/sizes.h).
bool ImageSizeAllowed(const std::string& what, int faces, int width, int height);

// The template when one is given, else a new texture appended to all_textures.
TTexture* TemplateOrListed(TTexture* tmpl);

// The load-time steps on a decoded image: RGBA conversion, alpha from brightness (flag 2, only
// for images without their own alpha), masking (flag 4). Returns the image itself when no step
// applies.
PixmapPtr PrepareImage(const PixmapPtr& image, int flags);

// Uploads one frame (a window of the strip, any pitch) as a new 2D device texture in
// gltex[index], with the mip chain when flag 8 is set. Sets width, height and no_mipmaps.
void UploadFrame(TTexture* texture, const PixmapPtr& frame, int index);

// Uploads the six faces lying side by side in strip (face i at x = i * face_width) to a new
// cube-map texture in gltex[0], level 0 only.
void UploadCubeFaces(TTexture* texture, const PixmapPtr& strip, int face_width, int face_height);

// Deletes the device textures (zeros are skipped) while a context exists.
void DeleteGlNames(const std::vector<unsigned>& names);

// One level of a device texture (face -1 for 2D, else a gfx::CubeFace) from an RGBA pixmap read
// through its pitch.
void TexImage(unsigned texture, int face, int level, const platform::Pixmap& image);

}  // namespace texture_internal
