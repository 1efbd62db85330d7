// Sprites: a mesh of one square (two triangles) drawn full bright. Each camera pass turns every
// visible sprite towards the camera (UpdateSprites) by writing its drawing matrix mat_sp, which
// the mesh draw uses in place of mat.
#include "engine/mesh/sprite.h"

#include "engine/core/world.h"
#include "engine/mesh/brush.h"
#include "engine/mesh/surface.h"
#include "engine/mesh/texture.h"
#include "engine/render/camera.h"

TSprite* TSprite::CreateSprite(TEntity* parent_entity) {
  auto* sprite = new TSprite;
  sprite->class_name = "Sprite";
  sprite->AddToWorld(parent_entity);

  // The square spans -1 .. 1 and faces -z of its own frame; v = 0 (the image's top row) is at
  // y = 1, so the image is upright.
  TSurface* surf = sprite->CreateSurface(nullptr);
  surf->AddVertex(-1, -1, 0, 0, 1, 0);
  surf->AddVertex(-1, 1, 0, 0, 0, 0);
  surf->AddVertex(1, 1, 0, 1, 0, 0);
  surf->AddVertex(1, -1, 0, 1, 1, 0);
  surf->AddTriangle(0, 1, 2);
  surf->AddTriangle(0, 2, 3);

  sprite->EntityFX(kFxFullBright);  // its own colour whatever the lights
  return sprite;
}

TSprite* TSprite::LoadSprite(const std::string& file, int flags, TEntity* parent_entity) {
  TSprite* sprite = CreateSprite(parent_entity);
  TTexture* texture = TTexture::LoadTexture(file, flags, nullptr);
  sprite->EntityTexture(texture, 0, 0);
  // Without alpha or masking the image is added, so its black parts add nothing. The flags are
  // tested as given, before any texture filter adds to them.
  if ((flags & (kTexAlpha | kTexMasked)) == 0) sprite->EntityBlend(3);
  return sprite;
}

TEntity* TSprite::NewCopy() const { return new TSprite; }

void TSprite::FinishCopy(TEntity* entity_copy, TEntity* parent_entity, CopiedBones) const {
  auto* copy = static_cast<TSprite*>(entity_copy);
  CopyEntityBase(copy, parent_entity);
  CopyEntityFields(copy);
  copy->auto_fade = auto_fade;
  copy->fade_near = fade_near;
  copy->fade_far = fade_far;
  copy->brush = brush->Copy();  // its own colour and texture

  // The square is shared; bounds and the triangle tree are computed afresh when needed.
  copy->no_surfs = no_surfs;
  copy->surf_list = surf_list;
  copy->mat_sp = mat_sp;

  copy->angle = angle;
  copy->scale_x = scale_x;
  copy->scale_y = scale_y;
  copy->handle_x = handle_x;
  copy->handle_y = handle_y;
  copy->view_mode = view_mode;
}

int TSprite::RotateSprite(float new_angle) {
  angle = new_angle;
  return 0;
}

int TSprite::ScaleSprite(float x, float y) {
  scale_x = x;
  scale_y = y;
  return 0;
}

int TSprite::HandleSprite(float x, float y) {
  handle_x = x;
  handle_y = y;
  return 0;
}

int TSprite::SpriteViewMode(int mode) {
  view_mode = mode;
  return 0;
}

// Each matrix step acts in the matrix's own frame, so a corner p of the square is drawn at
// ((p - handle) scaled, then rotated by angle) placed by the camera-facing matrix.
int TGlobal::UpdateSprites(TCamera* camera, std::list<TMesh*>& list) {
  for (TMesh* mesh : list) {
    TSprite* sprite = mesh->AsSprite();
    if (sprite == nullptr) continue;

    if (sprite->view_mode != 2) {
      // The camera's orientation (and scale) at the sprite's own position.
      TMatrix& m = sprite->mat;
      const float tx = m.grid[3][0], ty = m.grid[3][1], tz = m.grid[3][2];
      m.Overwrite(camera->mat);
      m.grid[3][0] = tx;
      m.grid[3][1] = ty;
      m.grid[3][2] = tz;
      sprite->mat_sp.Overwrite(m);
      if (sprite->angle != 0) sprite->mat_sp.RotateRoll(sprite->angle);
      if (sprite->scale_x != 1 || sprite->scale_y != 1) {
        sprite->mat_sp.Scale(sprite->scale_x, sprite->scale_y, 1);
      }
      if (sprite->handle_x != 0 || sprite->handle_y != 0) {
        sprite->mat_sp.Translate(-sprite->handle_x, -sprite->handle_y, 0);
      }
    } else {
      // Free: its own rotation and scale; angle and handle do not apply.
      sprite->mat_sp.Overwrite(sprite->mat);
      if (sprite->scale_x != 1 || sprite->scale_y != 1) {
        sprite->mat_sp.Scale(sprite->scale_x, sprite->scale_y, 1);
      }
    }
  }
  return 0;
}
