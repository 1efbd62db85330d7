// TBone and TAnimationKeys: the bones of an animated model and their key arrays. The B3D loader
// creates bones and fills their keys, rest values and bind-pose inverse; animation reads them
// and writes the current pose. A bone owns its keys; a copied bone has its own copy.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/entity.h"

class TAnimationKeys {
 public:
  int frames = 0;  // number of the last frame; every array has frames + 1 elements
  std::vector<int> flags{0};  // per frame: 1 position key, 2 scale key, 4 rotation key
  std::vector<float> px{0}, py{0}, pz{0};  // matrix space
  std::vector<float> sx{0}, sy{0}, sz{0};
  std::vector<float> qw{0}, qx{0}, qy{0}, qz{0};

  std::unique_ptr<TAnimationKeys> Copy() const;
  // Resizes all eleven arrays to frames + 1 zeroed elements.
  void Resize(int frames);
};

class TBone : public TEntity {
 public:
  TBone* AsBone() override { return this; }

  float n_px = 0, n_py = 0, n_pz = 0;
  float n_sx = 0, n_sy = 0, n_sz = 0;
  float n_rx = 0, n_ry = 0, n_rz = 0;
  float n_qw = 0, n_qx = 0, n_qy = 0, n_qz = 0;
  std::unique_ptr<TAnimationKeys> keys;
  TMatrix mat2;
  TMatrix inv_mat;
  TMatrix tform_mat;
  float kx = 0, ky = 0, kz = 0;
  float kqw = 0, kqx = 0, kqy = 0, kqz = 0;

  TEntity* CopyEntity(TEntity* parent) override;
  int FreeEntity() override;
  int Update() override { return 0; }
  static int UpdateBoneChildren() { return 0; }
};
