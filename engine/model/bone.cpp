// Bones and their keys: copying and freeing. Creation and filling happen in the model builder
// (model_builder.cpp); posing in animation.cpp.
#include "engine/model/bone.h"

#include "engine/core/world.h"

std::unique_ptr<TAnimationKeys> TAnimationKeys::Copy() const {
  return std::make_unique<TAnimationKeys>(*this);
}

TEntity* TBone::NewCopy() const { return new TBone; }

void TBone::FinishCopy(TEntity* entity_copy, TEntity* parent_entity, CopiedBones) const {
  auto* copy = static_cast<TBone*>(entity_copy);
  copy->AddParent(parent_entity);
  copy->EntityListAdd(g_world.all_entities);
  copy->mat = parent_entity ? parent_entity->mat : TMatrix::Create();
  copy->mat.Multiply(mat);

  CopyEntityFields(copy);
  // A bone copy takes part in no collisions or picks.
  copy->collision_type = 0;
  copy->pick_mode = 0;

  copy->n_px = n_px;
  copy->n_py = n_py;
  copy->n_pz = n_pz;
  copy->n_sx = n_sx;
  copy->n_sy = n_sy;
  copy->n_sz = n_sz;
  copy->n_rx = n_rx;
  copy->n_ry = n_ry;
  copy->n_rz = n_rz;
  copy->n_qw = n_qw;
  copy->n_qx = n_qx;
  copy->n_qy = n_qy;
  copy->n_qz = n_qz;
  if (keys) copy->keys = keys->Copy();
  copy->kx = kx;
  copy->ky = ky;
  copy->kz = kz;
  copy->kqw = kqw;
  copy->kqx = kqx;
  copy->kqy = kqy;
  copy->kqz = kqz;
  copy->scale_poses = scale_poses;
  copy->ksx = ksx;
  copy->ksy = ksy;
  copy->ksz = ksz;
  copy->mat2 = mat2;
  copy->inv_mat = inv_mat;
  copy->tform_mat = tform_mat;
}

int TBone::FreeEntity() {
  keys.reset();
  return TEntity::FreeEntity();
}
