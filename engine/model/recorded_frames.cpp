// Recorded frames: snapshots of an entity's world position, rotation and scale kept in its
// `Animation` array, recorded, edited, played back and tweened. Any entity can hold them.
//
// `MaxFrames` is the highest frame index made so far (0 for a new entity, whose array is still
// empty; -1 once DeleteFrame has removed the only frame). GetFrame creates frames on demand, so
// an index up to MaxFrames always answers a frame. Angles are degrees.
#include <cmath>
#include <string>

#include "engine/core/entity.h"
#include "platform/log.h"

std::unique_ptr<TAnimationFrame> TAnimationFrame::Copy() const {
  return std::make_unique<TAnimationFrame>(*this);
}

TAnimationFrame* TEntity::GetFrame(int index) {
  if (index < 0) return nullptr;
  // The frame table grows to the index asked for: a huge index is refused, not allocated.
  if (index >= kMaxRecordedFrames) {
    platform::DebugLogOnce("Recorded frames: frame index " + std::to_string(index) +
                           " is too large; ignored");
    return nullptr;
  }
  const auto slot = static_cast<std::size_t>(index);
  if (index >= MaxFrames) {
    Animation.resize(slot + 1);
    MaxFrames = index;
  } else if (slot >= Animation.size()) {
    Animation.resize(slot + 1);  // MaxFrames was raised without frames behind it
  }
  if (!Animation[slot]) Animation[slot] = std::make_unique<TAnimationFrame>();
  return Animation[slot].get();
}

// A slot of the table that holds no frame reads as a default one (GetFrame makes it on
// demand), so shifting frames moves the slots: frames that were never set are not made.
int TEntity::DeleteFrame(int index) {
  if (index < 0 || index > MaxFrames) return 0;
  const auto top = static_cast<std::size_t>(MaxFrames);
  if (Animation.size() <= top) Animation.resize(top + 1);
  for (auto i = static_cast<std::size_t>(index); i < top; ++i) {
    Animation[i] = std::move(Animation[i + 1]);
  }
  // The old top slot keeps its values, as a copy.
  if (top > 0 && Animation[top - 1]) Animation[top] = Animation[top - 1]->Copy();
  MaxFrames -= 1;
  return 0;
}

int TEntity::InsertFrame(int index) {
  if (index < 0) {
    platform::DebugLogOnce("InsertFrame: frame index " + std::to_string(index) +
                           " is negative; nothing inserted");
    return 0;
  }
  // Frames index .. MaxFrames move up by one and frame index keeps its values; an index past
  // MaxFrames moves nothing.
  if (index > MaxFrames) return 0;
  const auto top = static_cast<std::size_t>(MaxFrames);
  if (GetFrame(MaxFrames + 1) == nullptr) return 0;  // the table is full
  for (std::size_t i = top + 1; i > static_cast<std::size_t>(index); --i) {
    Animation[i] = std::move(Animation[i - 1]);
  }
  const TAnimationFrame* kept = Animation[static_cast<std::size_t>(index) + 1].get();
  Animation[static_cast<std::size_t>(index)] = kept ? kept->Copy() : nullptr;
  return 0;
}

int TEntity::SetAnimationFrame(int index, float x, float y, float z, float pitch, float yaw,
                               float roll, float sx_, float sy_, float sz_) {
  TAnimationFrame* f = GetFrame(index);
  if (f == nullptr) return 0;
  f->x = x;
  f->y = y;
  f->z = z;
  f->rx = pitch;
  f->ry = yaw;
  f->rz = roll;
  f->sx = sx_;
  f->sy = sy_;
  f->sz = sz_;
  return 0;
}

int TEntity::RecordFrame(int index) {
  TAnimationFrame* f = GetFrame(index);
  if (f == nullptr) return 0;
  MQ_Update();
  f->x = EntityX(1);
  f->y = EntityY(1);
  f->z = EntityZ(1);
  f->rx = EntityPitch(1);
  f->ry = EntityYaw(1);
  f->rz = EntityRoll(1);
  f->sx = EntityScaleX(1);
  f->sy = EntityScaleY(1);
  f->sz = EntityScaleZ(1);
  return 0;
}

int TEntity::PlayFrame(int index) {
  const int count = MaxFrames + 1;
  if (count <= 0) {
    platform::DebugLogOnce("PlayFrame: no recorded frames; nothing played");
    return 0;
  }
  const int n = index % count;  // keeps the sign of index: a negative index plays nothing
  CurrentFrame = static_cast<float>(n);
  TAnimationFrame* f = GetFrame(n);
  if (f == nullptr) return 0;
  PositionEntity(f->x, f->y, f->z, 1);
  ScaleEntity(f->sx, f->sy, f->sz, 1);
  RotateEntity(f->rx, f->ry, f->rz, 1);
  return SetUpdateFlag();
}

int TEntity::TweenFrame(float frame) {
  const int count = MaxFrames + 1;
  if (count <= 0) {
    platform::DebugLogOnce("TweenFrame: no recorded frames; nothing tweened");
    return 0;
  }
  if (!std::isfinite(frame)) {
    platform::DebugLogOnce("TweenFrame: frame is not a finite number; nothing tweened");
    return 0;
  }
  CurrentFrame = frame;
  // In double, so any finite frame number truncates and wraps without overflow.
  const double a = std::trunc(static_cast<double>(frame));
  TAnimationFrame* f1 = GetFrame(static_cast<int>(std::fmod(a, count)));
  TAnimationFrame* f2 = GetFrame(static_cast<int>(std::fmod(a + 1, count)));
  if (f1 == nullptr || f2 == nullptr) return 0;
  // The last frame tweens towards frame 0.
  const float d = static_cast<float>(static_cast<double>(frame) - a);
  const float e = 1.0f - d;
  PositionEntity(e * f1->x + d * f2->x, e * f1->y + d * f2->y, e * f1->z + d * f2->z, 0);
  ScaleEntity(e * f1->sx + d * f2->sx, e * f1->sy + d * f2->sy, e * f1->sz + d * f2->sz, 0);
  RotateEntity(f1->rx + d * AngDiff2(f1->rx, f2->rx), f1->ry + d * AngDiff2(f1->ry, f2->ry),
               f1->rz + d * AngDiff2(f1->rz, f2->rz), 0);
  return 0;
}

int TEntity::ApplyAnimationTo(TEntity* other) {
  // Applied to itself, the recording would be emptied before it is read.
  if (other == nullptr || other == this) return 0;
  other->CurrentFrame = 0;
  other->MaxFrames = 0;
  other->Animation.clear();
  for (int i = 0; i <= MaxFrames; ++i) {
    other->GetFrame(i);
    other->Animation[static_cast<std::size_t>(i)] = GetFrame(i)->Copy();
  }
  other->MaxFrames = MaxFrames;
  other->CurrentFrame = CurrentFrame;
  return 0;
}

float TEntity::AngDiff2(float a, float b) {
  // Into 0 .. 360. A negative angle is lifted by whole turns in one step (fmod is exact), as
  // adding 360 until it is positive would, without looping on a huge angle.
  if (a < 0) a = std::fmod(a, 360.0f) + 360.0f;
  if (b < 0) b = std::fmod(b, 360.0f) + 360.0f;
  a = std::fmod(a, 360.0f);
  b = std::fmod(b, 360.0f);
  const float d1 = b - a;
  const float d2 = b + 360.0f - a;
  const float d3 = b - 360.0f - a;
  float best = std::fabs(d1) >= std::fabs(d2) ? d2 : d1;
  if (std::fabs(d3) < std::fabs(best)) best = d3;
  return best;  // in (-180, 180]; a half turn gives +180
}
