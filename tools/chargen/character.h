// The character chargen writes: a small person of boxes, 1.8 units tall, standing on the origin
// and facing +z as glTF models do (the engine, mirroring z, shows that side to a camera looking
// along +z), with a skeleton of 15 bones and four animations: "idle", "walk", "run" and "jump".
// Plain data in glTF's space (right-handed, y up); glb.h writes it out.
#pragma once

#include <string>
#include <vector>

namespace chargen {

struct Vec3 {
  float x = 0, y = 0, z = 0;
};

struct Quat {
  float x = 0, y = 0, z = 0, w = 1;
};

// A bone: its parent (-1 for the root bone) and where it sits relative to it in the rest pose.
struct Joint {
  std::string name;
  int parent = -1;
  Vec3 offset;
};

// A box of the body in the rest pose, moved by one bone.
struct Part {
  int joint = 0;
  Vec3 centre, size;
  int material = 0;
};

struct Material {
  std::string name;
  float rgb[3] = {1, 1, 1};
};

// The keys of one bone in one animation, at the clip's key times.
struct Channel {
  int joint = 0;
  std::vector<Quat> rotations;
  std::vector<Vec3> translations;  // empty, or the bone's offset at every key
};

struct Clip {
  std::string name;
  std::vector<float> times;  // seconds, from 0; a looping clip ends on its first pose
  std::vector<Channel> channels;  // every bone, so no clip borrows another's pose
};

struct Character {
  std::vector<Joint> joints;
  std::vector<Part> parts;
  std::vector<Material> materials;
  std::vector<Clip> clips;
};

// The clips, in the order the file holds them (the engine's sequences 1 to 4).
inline const char* const kClipNames[] = {"idle", "walk", "run", "jump"};

Character MakeCharacter();

// The rest pose's position of a joint, in the model's space.
Vec3 RestPosition(const Character& c, int joint);

}  // namespace chargen
