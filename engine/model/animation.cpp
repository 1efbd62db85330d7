// Skeletal posing and skinning (TAnimation), and the sequence methods of TEntity.
//
// An animated mesh owns bones (TBone, in its child tree and in its `bones` array, each parent
// bone before its children) whose keys are tracks of key frames and values. Posing interpolates
// every bone's keys at a time, builds the bone's pose in the mesh's space (mat2) and its
// skinning matrix tform_mat = inv_mat x mat2; VertexDeform then writes the skinned positions
// into the mesh's animated partner surfaces, which the renderer draws while anim_render is set.
//
// Spaces: keys, rest values (n_px .. n_qz), mat2, tform_mat and surface coordinates are matrix
// space (z negated); a bone's entity position px .. pz is engine space.
//
// Keys are searched by bisection, so a posing costs log(keys) per bone and track however long
// the animation. Damaged data is never read outside its arrays: a key without all its values
// is no key, a bone number outside `bones` or naming an empty slot adds nothing, and a vertex
// beyond the arrays it needs is left alone.
#include "engine/model/animation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/mesh/mesh.h"
#include "engine/mesh/surface.h"
#include "engine/model/b3d.h"
#include "engine/model/bone.h"
#include "platform/files.h"
#include "platform/log.h"

namespace {

using Frame = std::int64_t;  // wide enough that last + 1 never overflows

struct Vec {
  float x, y, z;
};
struct Quat {
  float w, x, y, z;
};

using Track = TAnimationKeys::Track;

// A track's keys whose values are all there (a damaged track holds fewer values than frames).
int HeldKeys(const Track& t, int per) {
  return static_cast<int>(std::min(t.frames.size(), t.values.size() / static_cast<std::size_t>(per)));
}

// The last key at or below frame hi and at or above lo; -1 when there is none.
int LastKeyIn(const Track& t, int held, double lo, double hi) {
  const auto end = t.frames.begin() + held;
  const auto it = std::upper_bound(t.frames.begin(), end, hi,
                                   [](double v, float frame) { return v < frame; });
  if (it == t.frames.begin() || !(*(it - 1) >= lo)) return -1;
  return static_cast<int>(it - t.frames.begin()) - 1;
}

// The first key above lo (at or above it when inclusive) and at or below hi; -1 when none.
int FirstKeyIn(const Track& t, int held, double lo, bool inclusive, double hi) {
  const auto end = t.frames.begin() + held;
  const auto it =
      inclusive ? std::lower_bound(t.frames.begin(), end, lo,
                                   [](float frame, double v) { return frame < v; })
                : std::upper_bound(t.frames.begin(), end, lo,
                                   [](double v, float frame) { return v < frame; });
  if (it == end || !(*it <= hi)) return -1;
  return static_cast<int>(it - t.frames.begin());
}

// The keys of one track around a time within a sequence first .. last, found as a walk over
// the frames would find them: the key before is the nearest at or before the time, else (once
// round) the last of the sequence; the key after is the nearest after it, else the first of the
// sequence. f is the time truncated to a frame; below frame 0 the walk starts from f, which
// lies above the time. i1, i2 index the keys; d1 = time - frame of i1, d2 = frame of i2 - time.
struct KeysAround {
  int i1 = 0, i2 = 0;
  float d1 = 0, d2 = 0;
  bool Find(const Track& t, int per, float time, Frame f, Frame first, Frame last) {
    const int held = HeldKeys(t, per);
    if (held == 0) return false;
    const double at = std::max(static_cast<double>(time), static_cast<double>(f));
    const double lo = static_cast<double>(first), hi = static_cast<double>(last);
    i1 = LastKeyIn(t, held, lo, at);
    if (i1 < 0) i1 = LastKeyIn(t, held, std::min(lo, hi), hi);
    if (i1 < 0) return false;
    i2 = FirstKeyIn(t, held, at, false, hi);
    if (i2 < 0) i2 = FirstKeyIn(t, held, lo, true, std::max(lo, hi));
    if (i2 < 0) return false;
    d1 = time - t.frames[static_cast<std::size_t>(i1)];
    d2 = t.frames[static_cast<std::size_t>(i2)] - time;
    return true;
  }
};

Vec VecAt(const Track& t, int key) {
  const float* v = &t.values[3 * static_cast<std::size_t>(key)];
  return {v[0], v[1], v[2]};
}

Quat QuatAt(const Track& t, int key) {
  const float* v = &t.values[4 * static_cast<std::size_t>(key)];
  return {v[0], v[1], v[2], v[3]};
}

// Spherical interpolation from a (t = 0) to b (t = 1). Slerp works component by component;
// the components travel in the order x, y, z, w.
Quat SlerpQuat(const Quat& a, const Quat& b, float t) {
  Quat q{};
  TQuaternion::Slerp(a.x, a.y, a.z, a.w, b.x, b.y, b.z, b.w, q.x, q.y, q.z, q.w, t);
  return q;
}

// A position or scale at a time: linear between the keys around it, or `rest` when either
// search finds no key.
Vec PoseVec(const Track& t, const Vec& rest, float time, Frame f, Frame first, Frame last) {
  KeysAround k;
  if (!k.Find(t, 3, time, f, first, last)) return rest;
  const Vec p1 = VecAt(t, k.i1), p2 = VecAt(t, k.i2);
  const float d = k.d1 + k.d2;
  if (d == 0) return p1;  // both searches found the same key
  return {p1.x + k.d1 * (p2.x - p1.x) / d, p1.y + k.d1 * (p2.y - p1.y) / d,
          p1.z + k.d1 * (p2.z - p1.z) / d};
}

Quat PoseRotation(const Track& t, const Quat& rest, float time, Frame f, Frame first,
                  Frame last) {
  KeysAround k;
  if (!k.Find(t, 4, time, f, first, last)) return rest;
  const Quat q1 = QuatAt(t, k.i1);
  if (k.d1 + k.d2 == 0) return q1;
  return SlerpQuat(q1, QuatAt(t, k.i2), k.d1 * (1.0f / (k.d1 + k.d2)));
}

// The first key of a sequence (a transition's target): -1 when the sequence holds none.
int FirstKey(const Track& t, int per, Frame first, Frame last) {
  const double lo = static_cast<double>(first);
  return FirstKeyIn(t, HeldKeys(t, per), lo, true, std::max(lo, static_cast<double>(last)));
}

const Track kNoKeys;

const Track& PositionKeys(const TBone& b) { return b.keys ? b.keys->position : kNoKeys; }
const Track& RotationKeys(const TBone& b) { return b.keys ? b.keys->rotation : kNoKeys; }
const Track& ScaleKeys(const TBone& b) { return b.keys ? b.keys->scale : kNoKeys; }

// The skinning matrices by bone number (1-based positions in `bones`); entry 0 and empty bone
// slots are nullptr.
using SkinTable = std::vector<const TMatrix*>;

SkinTable SkinMatrices(const std::vector<Link<TBone>>& bones) {
  SkinTable table(bones.size() + 1, nullptr);
  for (std::size_t b = 0; b < bones.size(); ++b) {
    if (TBone* bone = bones[b]) table[b + 1] = &bone->tform_mat;
  }
  return table;
}

// How many entries of an array the loop over count vertices may read.
int Clip(std::size_t array_size, int count) {
  return static_cast<int>(std::min<std::size_t>(array_size, static_cast<std::size_t>(count)));
}

// The four rows of a matrix (row vectors: x, y, z axes and the translation), summed with
// weights, four lanes at a time where the target has SSE2 (every x86-64 does).
struct Rows {
#if defined(__SSE2__)
  __m128 r[4] = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
  void AddWeighted(const TMatrix& m, float weight) {
    const __m128 w = _mm_set1_ps(weight);
    for (int row = 0; row < 4; ++row) {
      r[row] = _mm_add_ps(r[row], _mm_mul_ps(w, _mm_loadu_ps(m.grid[row])));
    }
  }
  // out = (p, 1) x the rows: three floats.
  void Transform(const float* p, float* out) const {
    const __m128 v = _mm_add_ps(
        _mm_add_ps(_mm_mul_ps(_mm_set1_ps(p[0]), r[0]), _mm_mul_ps(_mm_set1_ps(p[1]), r[1])),
        _mm_add_ps(_mm_mul_ps(_mm_set1_ps(p[2]), r[2]), r[3]));
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, v);
    out[0] = lanes[0];
    out[1] = lanes[1];
    out[2] = lanes[2];
  }
#else
  float r[4][3] = {};
  void AddWeighted(const TMatrix& m, float weight) {
    for (int row = 0; row < 4; ++row) {
      for (int c = 0; c < 3; ++c) r[row][c] += weight * m.grid[row][c];
    }
  }
  void Transform(const float* p, float* out) const {
    for (int c = 0; c < 3; ++c) {
      out[c] = (p[0] * r[0][c] + p[1] * r[1][c]) + (p[2] * r[2][c] + r[3][c]);
    }
  }
#endif
};

// Skins one animated surface from its bind-pose partner.
void DeformSurface(TSurface& a, const TSurface& bind, const SkinTable& skin) {
  a.reset_vbo |= kVboCoords;
  const int verts = std::min({a.no_verts, TSurface::Held(a.vert_coords.size(), 3, a.no_verts),
                              TSurface::Held(bind.vert_coords.size(), 3, a.no_verts)});
  if (verts <= 0) return;
  const int* numbers[4] = {a.vert_bone1_no.data(), a.vert_bone2_no.data(),
                           a.vert_bone3_no.data(), a.vert_bone4_no.data()};
  const float* weights[4] = {a.vert_weight1.data(), a.vert_weight2.data(),
                             a.vert_weight3.data(), a.vert_weight4.data()};
  // Vertices beyond a slot's bone-number or weight array have no bone in that slot.
  const int in_slot[4] = {
      std::min(Clip(a.vert_bone1_no.size(), verts), Clip(a.vert_weight1.size(), verts)),
      std::min(Clip(a.vert_bone2_no.size(), verts), Clip(a.vert_weight2.size(), verts)),
      std::min(Clip(a.vert_bone3_no.size(), verts), Clip(a.vert_weight3.size(), verts)),
      std::min(Clip(a.vert_bone4_no.size(), verts), Clip(a.vert_weight4.size(), verts))};
  const auto bone_count = static_cast<unsigned>(skin.size());

  const float* src = bind.vert_coords.data();
  float* dst = a.vert_coords.data();
  for (int i = 0; i < verts; ++i) {
    // The weighted sum of the vertex's bone matrices, then one transform by it: the same
    // position as summing the weighted transforms by each bone (up to rounding), for one
    // product instead of four.
    Rows blend;
    bool skinned = false;
    // Bone slots are used in order up to the first empty one (bone number 0).
    for (int s = 0; s < 4 && i < in_slot[s]; ++s) {
      const int b = numbers[s][i];
      if (b == 0) break;
      // A negative number turns into a huge unsigned one and fails the test too.
      const TMatrix* m = static_cast<unsigned>(b) < bone_count ? skin[static_cast<unsigned>(b)]
                                                                : nullptr;
      if (m == nullptr) continue;
      blend.AddWeighted(*m, weights[s][i]);
      skinned = true;
    }
    if (skinned) blend.Transform(src + 3 * i, dst + 3 * i);
  }
}

// Logs and answers false when seq is not one of the entity's sequences.
bool SequenceExists(const TEntity& e, int seq, const std::string& command) {
  if (seq >= 0 && seq <= e.no_seqs && static_cast<std::size_t>(seq) < e.anim_seqs_first.size() &&
      static_cast<std::size_t>(seq) < e.anim_seqs_last.size()) {
    return true;
  }
  platform::DebugLogOnce(command + ": animation sequence " + std::to_string(seq) +
                         " does not exist; ignored");
  return false;
}

// Appends a new sequence covering first .. last; returns its number.
int AddSequence(TEntity& e, int first, int last, const std::string& name) {
  e.no_seqs += 1;
  const auto n = static_cast<std::size_t>(e.no_seqs) + 1;
  e.anim_seqs_first.resize(n, 0);
  e.anim_seqs_last.resize(n, 0);
  e.anim_seqs_name.resize(n);
  e.anim_seqs_first[n - 1] = first;
  e.anim_seqs_last[n - 1] = last;
  e.anim_seqs_name[n - 1] = name;
  return e.no_seqs;
}

// The file name without its folder and extension.
std::string Stem(const std::string& file) {
  const std::size_t sep = file.find_last_of("/\\");
  const std::string name = sep == std::string::npos ? file : file.substr(sep + 1);
  return name.substr(0, name.find_last_of('.'));
}

// Appends another animation's keys after this one's, as if each track were an array indexed by
// frame: the keys of the old last frame give way to the new ones, which start on that frame.
void AppendKeys(TAnimationKeys& to, const TAnimationKeys& from) {
  const float at = static_cast<float>(to.frames);
  auto append = [at](Track& dst, const Track& src, std::size_t per) {
    const auto keep = static_cast<std::size_t>(
        std::lower_bound(dst.frames.begin(), dst.frames.end(), at) - dst.frames.begin());
    dst.frames.resize(keep);
    dst.values.resize(std::min(dst.values.size(), keep * per));
    for (float f : src.frames) dst.frames.push_back(f + at);
    dst.values.insert(dst.values.end(), src.values.begin(), src.values.end());
  };
  append(to.position, from.position, 3);
  append(to.scale, from.scale, 3);
  append(to.rotation, from.rotation, 4);
  to.frames += from.frames;
}

}  // namespace

// ---- posing ----

int TAnimation::AnimateMesh(TEntity* entity, float time, int first, int last) {
  TMesh* mesh = entity ? entity->AsMesh() : nullptr;
  if (mesh == nullptr || mesh->anim == 0) return 0;
  mesh->anim_render = 1;

  // Written so that a time that is not a number poses at last rather than nowhere.
  if (!(time <= static_cast<float>(last))) time = static_cast<float>(last);
  if (!(time >= static_cast<float>(first))) time = static_cast<float>(first);
  const auto f = static_cast<Frame>(time);

  for (TBone* bone : mesh->bones) {
    if (bone == nullptr) continue;
    const Vec p = PoseVec(PositionKeys(*bone), {bone->n_px, bone->n_py, bone->n_pz}, time, f,
                          first, last);
    const Quat q = PoseRotation(RotationKeys(*bone), {bone->n_qw, bone->n_qx, bone->n_qy, bone->n_qz},
                                time, f, first, last);
    bone->kx = p.x;
    bone->ky = p.y;
    bone->kz = p.z;
    bone->kqw = q.w;
    bone->kqx = q.x;
    bone->kqy = q.y;
    bone->kqz = q.z;

    TQuaternion::QuatToMat(q.w, q.x, q.y, q.z, bone->rotmat);
    bone->px = p.x;
    bone->py = p.y;
    bone->pz = -p.z;
    bone->mat2 = bone->rotmat;
    if (bone->scale_poses) {
      const Vec s = PoseVec(ScaleKeys(*bone), {bone->n_sx, bone->n_sy, bone->n_sz}, time, f,
                            first, last);
      bone->ksx = bone->sx = s.x;
      bone->ksy = bone->sy = s.y;
      bone->ksz = bone->sz = s.z;
      bone->mat2.Scale(s.x, s.y, s.z);
    }
    bone->mat2.SetTranslate(p.x, p.y, p.z);
    // Row-vector order: the bone's own pose first, then its parent bone's.
    if (bone->parent && bone->parent->AsBone()) bone->mat2.Multiply2(bone->parent->AsBone()->mat2);
    bone->tform_mat = bone->inv_mat;
    bone->tform_mat.Multiply2(bone->mat2);
    bone->need_update = 1;
  }
  return VertexDeform(mesh);
}

namespace {

// One step of a transition for a position or scale: from the last keyed value k towards the
// sequence's first key with blend weight w (the weights sum to w + (1 - w), which rounding can
// leave apart from 1), or the rest value when the sequence has no key.
Vec StepTowardsFirstKey(const Track& t, const Vec& k, const Vec& rest, Frame first, Frame last,
                        float w, float sum) {
  const int i = FirstKey(t, 3, first, last);
  if (i < 0) return rest;
  if (sum == 0) return k;
  const Vec b = VecAt(t, i);
  return {k.x + w * (b.x - k.x) / sum, k.y + w * (b.y - k.y) / sum, k.z + w * (b.z - k.z) / sum};
}

}  // namespace

int TAnimation::AnimateMesh2(TEntity* entity, float weight, int first, int last) {
  TMesh* mesh = entity ? entity->AsMesh() : nullptr;
  if (mesh == nullptr || mesh->anim == 0) return 0;
  mesh->anim_render = 1;

  const float w = weight;
  const float sum = w + (1.0f - w);
  for (TBone* bone : mesh->bones) {
    if (bone == nullptr) continue;
    // Blend from the last keyed pose (kx .. kqz) towards the sequence's first keys. A bone
    // that AnimateMesh has never posed has no keyed pose yet (kqw .. kqz all 0, which is no
    // rotation): it starts from its rest pose instead of collapsing towards the origin.
    const bool keyed = bone->kqw != 0 || bone->kqx != 0 || bone->kqy != 0 || bone->kqz != 0;
    const Vec k = keyed ? Vec{bone->kx, bone->ky, bone->kz}
                        : Vec{bone->n_px, bone->n_py, bone->n_pz};
    const Vec p = StepTowardsFirstKey(PositionKeys(*bone), k, {bone->n_px, bone->n_py, bone->n_pz},
                                      first, last, w, sum);
    const Quat kq = keyed ? Quat{bone->kqw, bone->kqx, bone->kqy, bone->kqz}
                          : Quat{bone->n_qw, bone->n_qx, bone->n_qy, bone->n_qz};
    Quat q{bone->n_qw, bone->n_qx, bone->n_qy, bone->n_qz};
    const Track& rotations = RotationKeys(*bone);
    const int qi = FirstKey(rotations, 4, first, last);
    if (qi >= 0) q = sum != 0 ? SlerpQuat(kq, QuatAt(rotations, qi), w * (1.0f / sum)) : kq;

    // The blended pose goes straight into the cached matrix; rotmat keeps the last keyed pose.
    TQuaternion::QuatToMat(q.w, q.x, q.y, q.z, bone->mat);
    if (bone->scale_poses) {
      const Vec rest{bone->n_sx, bone->n_sy, bone->n_sz};
      const Vec ks = keyed ? Vec{bone->ksx, bone->ksy, bone->ksz} : rest;
      const Vec s = StepTowardsFirstKey(ScaleKeys(*bone), ks, rest, first, last, w, sum);
      bone->sx = s.x;
      bone->sy = s.y;
      bone->sz = s.z;
      bone->mat.Scale(s.x, s.y, s.z);
    }
    bone->mat.SetTranslate(p.x, p.y, p.z);
    // px .. pz are engine space, as AnimateMesh leaves them, so a refresh of the bone's
    // matrix during a transition keeps it on the same side.
    bone->px = p.x;
    bone->py = p.y;
    bone->pz = -p.z;
    bone->mat2 = bone->mat;
    if (bone->parent) {
      bone->mat.Multiply2(bone->parent->mat);
      if (TBone* parent_bone = bone->parent->AsBone()) bone->mat2.Multiply2(parent_bone->mat2);
    }
    bone->tform_mat = bone->inv_mat;
    bone->tform_mat.Multiply2(bone->mat2);
    if (!bone->child_list.empty()) TEntity::UpdateChildren(bone);
  }
  return VertexDeform(mesh);
}

int TAnimation::VertexDeform(TMesh* mesh) {
  if (mesh == nullptr || !mesh->surf_list) return 0;
  const SurfaceList& bind = *mesh->surf_list;
  const std::size_t n = std::min(bind.size(), mesh->anim_surf_list.size());
  const SkinTable skin = SkinMatrices(mesh->bones);
  for (std::size_t k = 0; k < n; ++k) {
    TSurface* a = mesh->anim_surf_list[k].get();
    const TSurface* s = bind[k].get();
    if (a && s) DeformSurface(*a, *s, skin);
  }
  return 0;
}

// ---- sequences ----

int TEntity::LoadAnimSeq(const std::string& file) {
  if (!platform::FileExists(file)) return 0;
  TMesh* m = TModel::LoadAnimB3D(file, nullptr);
  if (m == nullptr) return 0;
  if (anim == 0 || m->anim == 0) {
    m->FreeEntity();
    return 0;
  }
  const int total = anim_seqs_last[0];
  const int frames = total + m->anim_seqs_last[0];
  const int seq = AddSequence(*this, total, frames, Stem(file));
  anim_seqs_last[0] = frames;
  if (TMesh* mesh = AsMesh()) {
    for (TBone* bone : mesh->bones) {
      if (bone == nullptr || !bone->keys) continue;
      TEntity* other = m->FindChild(bone->name);
      TBone* partner = other ? other->AsBone() : nullptr;
      if (partner == nullptr || !partner->keys) continue;
      AppendKeys(*bone->keys, *partner->keys);
    }
  }
  m->FreeEntity();
  return seq;
}

int TEntity::ExtractAnimSeq(int first, int last, int seq) {
  if (!SequenceExists(*this, seq, "ExtractAnimSeq")) return 0;
  const Frame base = seq != 0 ? anim_seqs_first[static_cast<std::size_t>(seq)] : 0;
  const Frame from = first + base, to = last + base;
  if (from < INT32_MIN || from > INT32_MAX || to < INT32_MIN || to > INT32_MAX) {
    platform::DebugLogOnce("ExtractAnimSeq: frames " + std::to_string(from) + " .. " +
                           std::to_string(to) + " are out of range; ignored");
    return 0;
  }
  // An animated mesh has keys for frames 0 .. the last of sequence 0; a sequence reaching
  // past them would play nothing.
  const Frame keys_end = anim_seqs_last[0];
  if (anim != 0 && (from < 0 || to > keys_end)) {
    platform::DebugLogOnce("ExtractAnimSeq: frames " + std::to_string(from) + " .. " +
                           std::to_string(to) + " reach past the keys (frames 0 .. " +
                           std::to_string(keys_end) + "); ignored");
    return 0;
  }
  return AddSequence(*this, static_cast<int>(from), static_cast<int>(to), std::string());
}

int TEntity::Animate(int mode, float speed, int seq, int trans) {
  if (!SequenceExists(*this, seq, "Animate")) return 0;
  anim_mode = mode;
  anim_speed = speed;
  anim_seq = seq;
  anim_trans = trans;
  anim_time = static_cast<float>(anim_seqs_first[static_cast<std::size_t>(seq)]);
  anim_update = 1;
  // During a transition anim_time is the blend weight, rising from 0 to 1 (UpdateWorld), and
  // is set to the first frame when the last blended step is taken. trans 1 has no blended
  // step, so the time stays at the first frame: a weight of 0 would be played as a time
  // below the sequence, holding its first frame until the time had climbed to it.
  if (trans > 1) anim_time = 0;
  return 0;
}

int TEntity::SetAnimTime(float time, int seq) {
  if (!SequenceExists(*this, seq, "SetAnimTime")) return 0;
  anim_mode = -1;
  anim_speed = 0;
  anim_seq = seq;
  anim_trans = 0;
  anim_time = time;
  anim_update = 0;

  const int first = anim_seqs_first[static_cast<std::size_t>(seq)];
  const int last = anim_seqs_last[static_cast<std::size_t>(seq)];
  const double len = static_cast<double>(last) - first;
  // Wrap by whole sequence lengths into first .. last; counted in one step rather than
  // subtracted one length at a time, so a huge time cannot keep the loop going.
  double t = static_cast<double>(time) + first;
  if (t > last && len > 0) t -= len * std::ceil((t - last) / len);
  if (t < first && len > 0) t += len * std::ceil((first - t) / len);
  TAnimation::AnimateMesh(this, static_cast<float>(t), first, last);
  anim_time = static_cast<float>(t);
  return 0;
}

int TEntity::AnimSeq() { return anim_seq; }

int TEntity::AnimLength() {
  if (anim_seq < 0 || static_cast<std::size_t>(anim_seq) >= anim_seqs_first.size() ||
      static_cast<std::size_t>(anim_seq) >= anim_seqs_last.size()) {
    return 0;
  }
  return anim_seqs_last[static_cast<std::size_t>(anim_seq)] -
         anim_seqs_first[static_cast<std::size_t>(anim_seq)];
}

float TEntity::AnimTime() {
  if (anim_trans > 0) return 0;
  const bool timed = anim_mode == -1 || anim_mode == 1 || anim_mode == 2 || anim_mode == 3;
  if (!timed || anim_seq < 0 || static_cast<std::size_t>(anim_seq) >= anim_seqs_first.size()) {
    return 0;
  }
  return anim_time - static_cast<float>(anim_seqs_first[static_cast<std::size_t>(anim_seq)]);
}

int TEntity::Animating() { return (anim_trans > 0 || anim_mode > 0) ? 1 : 0; }

int TEntity::CountAnimSeqs() { return no_seqs; }

int TEntity::FindAnimSeq(const std::string& name) {
  // Sequence 0, the whole animation, and unnamed sequences have no name to find.
  if (name.empty()) return -1;
  for (int seq = 1; seq <= no_seqs && static_cast<std::size_t>(seq) < anim_seqs_name.size(); ++seq) {
    if (anim_seqs_name[static_cast<std::size_t>(seq)] == name) return seq;
  }
  return -1;
}

std::string TEntity::AnimSeqName(int seq) {
  if (seq < 0 || seq > no_seqs || static_cast<std::size_t>(seq) >= anim_seqs_name.size()) {
    return std::string();
  }
  return anim_seqs_name[static_cast<std::size_t>(seq)];
}
