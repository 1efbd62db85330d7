// TBone and TAnimationKeys: the bones of an animated model and their keys. The model builder
// creates bones and fills their keys, rest values and bind-pose inverse; animation reads them
// and writes the current pose. A bone owns its keys; a copied bone has its own copy.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/entity.h"

class TAnimationKeys {
 public:
  // The keys of one kind: frame numbers in ascending order and their values, 3 a key (x, y, z)
  // or 4 (w, x, y, z). A frame may hold two keys: the value up to it, then the value from it on.
  // Keys exist only where the model file has them, so their memory follows the file.
  struct Track {
    std::vector<float> frames;
    std::vector<float> values;
    int Count() const { return static_cast<int>(frames.size()); }
  };

  int frames = 0;   // number of the last frame of the animation the keys belong to
  Track position;   // matrix space
  Track scale;
  Track rotation;   // in the form QuatToMat takes

  std::unique_ptr<TAnimationKeys> Copy() const;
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
  // Whether the rest scale (n_sx ..) and the scale keys scale the bone when it is posed (bones
  // of glTF models); otherwise they are carried only, and the bone keeps its scale (B3D).
  bool scale_poses = false;
  float ksx = 1, ksy = 1, ksz = 1;  // scale of the last keyed pose, when scale_poses

  int FreeEntity() override;
  int Update() override { return 0; }
  static int UpdateBoneChildren() { return 0; }

 protected:
  TEntity* NewCopy() const override;
  void FinishCopy(TEntity* copy, TEntity* parent, CopiedBones bones) const override;
};
