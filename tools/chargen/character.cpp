// The character's bones, boxes, colours and animations (character.h). Each animation is a pose
// as a function of time, sampled at kKeysPerSecond: bones turn about their own x axis (positive
// x swings a limb backwards, since the model faces +z), the hips also move up and down.
#include "tools/chargen/character.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace chargen {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int kKeysPerSecond = 30;

enum Bone {
  kHips, kSpine, kChest, kNeck, kHead,
  kUpperArmL, kForearmL, kUpperArmR, kForearmR,
  kThighL, kShinL, kFootL, kThighR, kShinR, kFootR,
  kBones
};

enum Colour { kSkin, kShirt, kTrousers, kShoes, kHair, kEyes };

// A pose: each bone's turn in degrees about x, y and z (applied z, then x, then y), and how far
// the hips are raised.
struct Pose {
  Vec3 turn[kBones];
  float hips_up = 0;
};

Quat FromDegrees(const Vec3& d) {
  auto axis = [](float degrees, float ax, float ay, float az) {
    const float h = degrees * kPi / 360;
    return Quat{ax * std::sin(h), ay * std::sin(h), az * std::sin(h), std::cos(h)};
  };
  auto mul = [](const Quat& a, const Quat& b) {
    return Quat{a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
                a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
  };
  return mul(axis(d.y, 0, 1, 0), mul(axis(d.x, 1, 0, 0), axis(d.z, 0, 0, 1)));
}

// Arms hang a little away from the body in every pose.
void ArmsOut(Pose& p, float degrees) {
  p.turn[kUpperArmL].z += degrees;
  p.turn[kUpperArmR].z -= degrees;
}

// Standing, breathing: the chest rises and the arms sway a little, over two seconds.
Pose Idle(float t) {
  Pose p;
  const float s = std::sin(2 * kPi * t / 2);
  p.turn[kChest].x = -2 * s;
  p.turn[kHead].x = 1.5f * s;
  p.turn[kUpperArmL].x = 3 * s;
  p.turn[kUpperArmR].x = 3 * s;
  p.turn[kForearmL].x = p.turn[kForearmR].x = -8;
  p.hips_up = 0.006f * s - 0.006f;
  ArmsOut(p, 5 + 1.5f * s);
  return p;
}

// A stride of each leg a second (walk) or every 0.75 seconds (run): legs swing opposite, the knee
// bends as its leg swings forward, the arms swing against the legs, the hips bob twice a stride.
Pose Stride(float t, float period, float legs, float knees, float arms, float elbows,
            float lean, float bob) {
  Pose p;
  const float a = 2 * kPi * t / period;
  const float s = std::sin(a), c = std::cos(a);
  p.turn[kThighL].x = -legs * s;
  p.turn[kThighR].x = legs * s;
  p.turn[kShinL].x = knees * std::max(0.0f, c) + 0.15f * knees;
  p.turn[kShinR].x = knees * std::max(0.0f, -c) + 0.15f * knees;
  p.turn[kFootL].x = -0.4f * (p.turn[kThighL].x + p.turn[kShinL].x);
  p.turn[kFootR].x = -0.4f * (p.turn[kThighR].x + p.turn[kShinR].x);
  p.turn[kUpperArmL].x = arms * s;
  p.turn[kUpperArmR].x = -arms * s;
  p.turn[kForearmL].x = p.turn[kForearmR].x = -elbows;
  p.turn[kSpine].x = lean;
  p.turn[kHips].y = 0.2f * legs * s;
  p.turn[kChest].y = -0.3f * legs * s;
  p.hips_up = bob * std::cos(2 * a) - bob;
  ArmsOut(p, 6);
  return p;
}

Pose Walk(float t) { return Stride(t, 1.0f, 25, 40, 20, 15, 3, 0.025f); }
Pose Run(float t) { return Stride(t, 0.75f, 45, 75, 40, 75, 12, 0.05f); }

// The same pose, with the knee bent by thigh and shin and the foot kept flat.
Pose Crouch(float hips_up, float thighs, float shins, float arms, float lean) {
  Pose p;
  for (Bone b : {kThighL, kThighR}) p.turn[b].x = -thighs;
  for (Bone b : {kShinL, kShinR}) p.turn[b].x = shins;
  for (Bone b : {kFootL, kFootR}) p.turn[b].x = thighs - shins;
  for (Bone b : {kUpperArmL, kUpperArmR}) p.turn[b].x = arms;
  for (Bone b : {kForearmL, kForearmR}) p.turn[b].x = -10;
  p.turn[kSpine].x = lean;
  p.hips_up = hips_up;
  ArmsOut(p, 8);
  return p;
}

// A jump of 0.75 seconds, played once: crouch, stretch up with the arms, tuck in the air, land in
// a crouch and stand. The height itself is the program's to give (it moves the character).
Pose Jump(float t) {
  struct Key {
    float time;
    Pose pose;
  };
  static const Key keys[] = {
      {0.00f, Crouch(0, 0, 0, 0, 0)},
      {0.14f, Crouch(-0.17f, 55, 95, 35, 25)},
      {0.28f, Crouch(0.04f, -5, 5, -160, -5)},
      {0.46f, Crouch(0.02f, 60, 80, -90, 10)},
      {0.63f, Crouch(-0.12f, 40, 70, 15, 15)},
      {0.75f, Crouch(0, 0, 0, 0, 0)},
  };
  std::size_t k = 1;
  while (k + 1 < std::size(keys) && t > keys[k].time) ++k;
  const Key& a = keys[k - 1];
  const Key& b = keys[k];
  float f = std::clamp((t - a.time) / (b.time - a.time), 0.0f, 1.0f);
  f = f * f * (3 - 2 * f);  // ease in and out
  Pose p;
  for (int bone = 0; bone < kBones; ++bone) {
    const Vec3& x = a.pose.turn[bone];
    const Vec3& y = b.pose.turn[bone];
    p.turn[bone] = {x.x + f * (y.x - x.x), x.y + f * (y.y - x.y), x.z + f * (y.z - x.z)};
  }
  p.hips_up = a.pose.hips_up + f * (b.pose.hips_up - a.pose.hips_up);
  return p;
}

Clip Sample(const std::string& name, float seconds, const std::function<Pose(float)>& pose,
            const std::vector<Joint>& joints) {
  Clip clip;
  clip.name = name;
  const int keys = static_cast<int>(std::lround(seconds * kKeysPerSecond));
  for (int k = 0; k <= keys; ++k) clip.times.push_back(seconds * k / keys);
  for (int bone = 0; bone < kBones; ++bone) {
    Channel ch;
    ch.joint = bone;
    for (float t : clip.times) {
      const Pose p = pose(t);
      ch.rotations.push_back(FromDegrees(p.turn[bone]));
      if (bone == kHips) {
        Vec3 at = joints[kHips].offset;
        at.y += p.hips_up;
        ch.translations.push_back(at);
      }
    }
    clip.channels.push_back(ch);
  }
  return clip;
}

}  // namespace

Vec3 RestPosition(const Character& c, int joint) {
  Vec3 p;
  for (int j = joint; j >= 0; j = c.joints[static_cast<std::size_t>(j)].parent) {
    const Vec3& o = c.joints[static_cast<std::size_t>(j)].offset;
    p = {p.x + o.x, p.y + o.y, p.z + o.z};
  }
  return p;
}

Character MakeCharacter() {
  Character c;
  // Where each bone is in the rest pose, in the model's space: (name, parent, position).
  struct Placed {
    const char* name;
    int parent;
    Vec3 at;
  };
  const Placed bones[kBones] = {
      {"hips", -1, {0, 0.95f, 0}},        {"spine", kHips, {0, 1.08f, 0}},
      {"chest", kSpine, {0, 1.25f, 0}},   {"neck", kChest, {0, 1.47f, 0}},
      {"head", kNeck, {0, 1.55f, 0}},     {"upper_arm.L", kChest, {0.25f, 1.44f, 0}},
      {"forearm.L", kUpperArmL, {0.25f, 1.15f, 0}},
      {"upper_arm.R", kChest, {-0.25f, 1.44f, 0}},
      {"forearm.R", kUpperArmR, {-0.25f, 1.15f, 0}},
      {"thigh.L", kHips, {0.1f, 0.9f, 0}}, {"shin.L", kThighL, {0.1f, 0.48f, 0}},
      {"foot.L", kShinL, {0.1f, 0.08f, 0}}, {"thigh.R", kHips, {-0.1f, 0.9f, 0}},
      {"shin.R", kThighR, {-0.1f, 0.48f, 0}}, {"foot.R", kShinR, {-0.1f, 0.08f, 0}},
  };
  for (const Placed& b : bones) {
    Vec3 offset = b.at;
    if (b.parent >= 0) {
      const Vec3& up = bones[b.parent].at;
      offset = {b.at.x - up.x, b.at.y - up.y, b.at.z - up.z};
    }
    c.joints.push_back({b.name, b.parent, offset});
  }

  c.materials = {{"skin", {0.96f, 0.76f, 0.6f}},   {"shirt", {0.2f, 0.45f, 0.85f}},
                 {"trousers", {0.25f, 0.25f, 0.32f}}, {"shoes", {0.36f, 0.2f, 0.1f}},
                 {"hair", {0.3f, 0.17f, 0.07f}},   {"eyes", {0.05f, 0.05f, 0.08f}}};

  c.parts = {
      {kHips, {0, 0.99f, 0}, {0.34f, 0.16f, 0.2f}, kTrousers},
      {kSpine, {0, 1.16f, 0}, {0.31f, 0.2f, 0.19f}, kShirt},
      {kChest, {0, 1.36f, 0}, {0.4f, 0.24f, 0.22f}, kShirt},
      {kNeck, {0, 1.51f, 0}, {0.09f, 0.08f, 0.09f}, kSkin},
      {kHead, {0, 1.66f, 0}, {0.22f, 0.24f, 0.22f}, kSkin},
      {kHead, {0, 1.79f, -0.01f}, {0.24f, 0.04f, 0.24f}, kHair},
      {kHead, {0, 1.65f, 0.125f}, {0.04f, 0.05f, 0.04f}, kSkin},  // the nose: the front
      {kHead, {0.05f, 1.7f, 0.111f}, {0.04f, 0.03f, 0.01f}, kEyes},
      {kHead, {-0.05f, 1.7f, 0.111f}, {0.04f, 0.03f, 0.01f}, kEyes},
  };
  for (float side : {1.0f, -1.0f}) {
    const bool left = side > 0;
    c.parts.push_back({left ? kUpperArmL : kUpperArmR, {0.25f * side, 1.3f, 0}, {0.1f, 0.3f, 0.1f}, kShirt});
    c.parts.push_back({left ? kForearmL : kForearmR, {0.25f * side, 1.0f, 0}, {0.085f, 0.28f, 0.085f}, kSkin});
    c.parts.push_back({left ? kThighL : kThighR, {0.1f * side, 0.68f, 0}, {0.14f, 0.42f, 0.15f}, kTrousers});
    c.parts.push_back({left ? kShinL : kShinR, {0.1f * side, 0.28f, 0}, {0.12f, 0.4f, 0.12f}, kTrousers});
    c.parts.push_back({left ? kFootL : kFootR, {0.1f * side, 0.045f, 0.04f}, {0.12f, 0.09f, 0.25f}, kShoes});
  }

  c.clips = {Sample(kClipNames[0], 2.0f, Idle, c.joints), Sample(kClipNames[1], 1.0f, Walk, c.joints),
             Sample(kClipNames[2], 0.75f, Run, c.joints),
             Sample(kClipNames[3], 0.75f, Jump, c.joints)};
  return c;
}

}  // namespace chargen
