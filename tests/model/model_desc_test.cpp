// The model description: written as a B3D file and read back it is the same description, and
// the builder makes from it the entities, surfaces, brushes, bones and keys it says.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/load_budget.h"
#include "engine/mesh/brush.h"
#include "engine/model/b3d.h"
#include "engine/model/b3d_writer.h"
#include "engine/model/bone.h"
#include "engine/model/model_builder.h"
#include "tests/model/model_files.h"

namespace {

using namespace model_test;
using Desc = TModelDesc;

// A unit quad in the surface's layout (z negated, corners reversed), at height y0.
Desc::Surface QuadSurface(float y0, int material) {
  Desc::Surface s;
  s.coords = {-1, y0, 1, 1, y0, 1, 1, y0, -1, -1, y0, -1};
  s.normals = {0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0};
  s.colors = {1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1, 1, 1, 1, 0.5f};
  s.tex0 = {0, 0, 1, 0, 1, 1, 0, 1};
  s.tex1 = {0.5f, 0.5f, 0.25f, 0.5f, 0.25f, 0.25f, 0.5f, 0.25f};
  s.tris = {2, 1, 0, 3, 2, 0};
  s.material = material;
  return s;
}

// A textured, animated model: a root mesh of two quads (the second weighted to both bones),
// two bones with position, rotation and scale keys, and a pivot holding a static mesh.
Desc AnimatedModel() {
  Desc d;
  Desc::Texture t;
  t.file = "wall.png";
  t.flags = 9;
  t.blend = 3;
  t.coords = 1;
  t.u_pos = 0.25f;
  t.v_scale = 2;
  t.angle = 90;
  d.textures = {t};
  Desc::Material m;
  m.name = "painted";
  m.red = 0.5f;
  m.alpha = 0.75f;
  m.shine = 0.25f;
  m.blend = 1;
  m.fx = 2;
  m.no_texs = 2;
  m.textures = {-1, 0, -1, -1, -1, -1, -1, -1};
  d.materials = {m, Desc::Material{}};

  Desc::Mesh body;
  body.surfaces = {QuadSurface(0, 0), QuadSurface(1, 1)};
  for (Desc::Surface& s : body.surfaces) {
    s.animated = true;
    for (int slot = 0; slot < 4; ++slot) {
      s.bone_no[slot].assign(4, 0);
      s.weight[slot].assign(4, 0.0f);
    }
  }
  Desc::Surface& skinned = body.surfaces[1];
  // Descending weights per vertex; a tie would read back in the order the bones are written.
  skinned.bone_no[0] = {1, 2, 2, 1};
  skinned.weight[0] = {1, 0.75f, 0.625f, 0.5f};
  skinned.bone_no[1] = {0, 1, 1, 2};
  skinned.weight[1] = {0, 0.25f, 0.375f, 0.25f};
  body.bones = {1, 2};
  Desc::Mesh prop;
  prop.surfaces = {QuadSurface(2, -1)};
  d.meshes = {body, prop};

  Desc::Node root;
  root.name = "body";
  root.mesh = 0;
  root.material = 1;
  root.anim_frames = 40;
  Desc::Node pivot;
  pivot.name = "holder";
  pivot.parent = 0;
  pivot.px = 3;
  pivot.qw = 0.6f;
  pivot.qy = 0.8f;
  Desc::Node static_mesh;
  static_mesh.name = "prop";
  static_mesh.parent = 3;
  static_mesh.mesh = 1;
  static_mesh.sx = 2;
  Desc::Node upper;
  upper.name = "upper";
  upper.kind = Desc::Node::kBone;
  upper.parent = 0;
  upper.py = 1;
  upper.key_frames = 40;
  upper.position = {{0, 20, 40}, {0, 1, 0, 0, 2, 0, 0, 1, 0}};
  upper.rotation = {{10}, {0.6f, 0, 0.8f, 0}};
  Desc::Node lower = upper;
  lower.name = "lower";
  lower.parent = 1;
  lower.position = {};
  lower.scale = {{5, 6}, {1, 1, 1, 2, 2, 2}};
  d.nodes = {root, upper, lower, pivot, static_mesh};
  return d;
}

Desc ReadBack(const Desc& written) {
  platform::ReadStream stream;
  stream.OpenMemory(b3d::WriteModel(written), "written.b3d");
  return b3d::ReadModel(stream, "written.b3d");
}

void ExpectSameKeys(const Desc::Keys& a, const Desc::Keys& b) {
  EXPECT_EQ(a.frames, b.frames);
  EXPECT_EQ(a.values, b.values);
}

using ModelDesc = ModelTest;

TEST_F(ModelDesc, WrittenAndReadBackIsTheSameModel) {
  const Desc d = AnimatedModel();
  const Desc r = ReadBack(d);

  ASSERT_EQ(r.textures.size(), 1u);
  const Desc::Texture& t = r.textures[0];
  EXPECT_EQ(t.file, "wall.png");
  EXPECT_EQ(t.flags, 9);
  EXPECT_EQ(t.blend, 3);
  EXPECT_EQ(t.coords, 1);
  EXPECT_FLOAT_EQ(t.u_pos, 0.25f);
  EXPECT_FLOAT_EQ(t.v_scale, 2);
  EXPECT_FLOAT_EQ(t.angle, 90);
  ASSERT_EQ(r.materials.size(), 2u);
  EXPECT_EQ(r.materials[0].name, "painted");
  EXPECT_FLOAT_EQ(r.materials[0].alpha, 0.75f);
  EXPECT_EQ(r.materials[0].fx, 2);
  EXPECT_EQ(r.materials[0].no_texs, 2);
  EXPECT_EQ(r.materials[0].textures, d.materials[0].textures);

  ASSERT_EQ(r.nodes.size(), d.nodes.size());
  for (std::size_t i = 0; i < d.nodes.size(); ++i) {
    const Desc::Node& a = d.nodes[i];
    const Desc::Node& b = r.nodes[i];
    EXPECT_EQ(b.name, a.name);
    EXPECT_EQ(b.kind, a.kind) << a.name;
    EXPECT_EQ(b.parent, a.parent) << a.name;
    EXPECT_EQ(b.material, a.material) << a.name;
    EXPECT_EQ(b.anim_frames, a.anim_frames) << a.name;
    EXPECT_EQ(std::vector<float>({b.px, b.py, b.pz, b.sx, b.sy, b.sz, b.qw, b.qx, b.qy, b.qz}),
              std::vector<float>({a.px, a.py, a.pz, a.sx, a.sy, a.sz, a.qw, a.qx, a.qy, a.qz}))
        << a.name;
    ExpectSameKeys(b.position, a.position);
    ExpectSameKeys(b.rotation, a.rotation);
    ExpectSameKeys(b.scale, a.scale);
    EXPECT_EQ(b.mesh >= 0, a.mesh >= 0) << a.name;
  }
  ASSERT_EQ(r.meshes.size(), 2u);
  EXPECT_EQ(r.meshes[0].bones, d.meshes[0].bones);
  for (std::size_t m = 0; m < r.meshes.size(); ++m) {
    ASSERT_EQ(r.meshes[m].surfaces.size(), d.meshes[m].surfaces.size());
    for (std::size_t k = 0; k < d.meshes[m].surfaces.size(); ++k) {
      const Desc::Surface& a = d.meshes[m].surfaces[k];
      const Desc::Surface& b = r.meshes[m].surfaces[k];
      EXPECT_EQ(b.coords, a.coords);
      EXPECT_EQ(b.normals, a.normals);
      EXPECT_EQ(b.colors, a.colors);
      EXPECT_EQ(b.tex0, a.tex0);
      EXPECT_EQ(b.tex1, a.tex1);
      EXPECT_EQ(b.tris, a.tris);
      EXPECT_EQ(b.material, a.material);
      EXPECT_EQ(b.animated, a.animated);
      if (!a.animated) continue;
      // The partner's weight arrays hold one vertex more, as the reader makes them.
      for (int slot = 0; slot < 4; ++slot) {
        EXPECT_EQ(std::vector<int>(b.bone_no[slot].begin(), b.bone_no[slot].begin() + 4),
                  a.bone_no[slot])
            << "slot " << slot;
        EXPECT_EQ(std::vector<float>(b.weight[slot].begin(), b.weight[slot].begin() + 4),
                  a.weight[slot])
            << "slot " << slot;
      }
    }
  }
}

TEST_F(ModelDesc, SavingSaysWhetherTheFileWasWritten) {
  b3d::ChunkWriter out;
  b3d::BeginFile(out);
  out.End();
  EXPECT_TRUE(out.Save(ScratchDir() + "/empty.b3d"));
  EXPECT_FALSE(out.Save(ScratchDir() + "/no_such_folder/empty.b3d"));
#ifndef _WIN32
  // A device that takes no bytes: the small file fails only when it is closed.
  EXPECT_FALSE(out.Save("/dev/full"));
#endif
}

TEST_F(ModelDesc, BuilderMakesWhatTheDescriptionSays) {
  Desc d = AnimatedModel();
  TMesh* root = TModelBuilder::Build(d, nullptr);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(NewEntities(), 5u);
  EXPECT_EQ(root->name, "body");
  EXPECT_EQ(root->anim, 1);
  EXPECT_EQ(root->anim_seqs_last[0], 40);
  ASSERT_EQ(root->CountSurfaces(), 2);
  // Surfaces take the description's arrays as they are; the second is painted with the plain
  // material, the entity too.
  const TSurface& s = *root->GetSurface(1);
  EXPECT_EQ(s.vert_col, QuadSurface(0, 0).colors);
  EXPECT_FLOAT_EQ(s.VertexU(1, 1), 0.25f);
  EXPECT_EQ(s.TriangleVertex(0, 0), 0);
  ASSERT_NE(s.brush, nullptr);
  EXPECT_EQ(s.brush->name, "painted");
  EXPECT_EQ(s.brush->tex[0].get(), nullptr);  // no window: the texture is not loaded
  EXPECT_EQ(root->brush->name, "");
  // An animated partner for each surface, holding its weights.
  ASSERT_EQ(root->anim_surf_list.size(), 2u);
  EXPECT_EQ(root->anim_surf_list[0]->vert_bone1_no[1], 0);
  EXPECT_EQ(root->anim_surf_list[1]->vert_bone1_no[1], 2);
  EXPECT_FLOAT_EQ(root->anim_surf_list[1]->vert_weight2[2], 0.375f);
  ASSERT_EQ(root->bones.size(), 2u);
  TBone* upper = root->bones[0];
  TBone* lower = root->bones[1];
  EXPECT_EQ(upper->GetParent(), root);
  EXPECT_EQ(lower->GetParent(), upper);
  // Keys in matrix space: z, and the rotation's w and z, negated.
  EXPECT_EQ(upper->keys->position.values, (std::vector<float>{0, 1, -0.0f, 0, 2, -0.0f, 0, 1, -0.0f}));
  EXPECT_EQ(upper->keys->rotation.values, (std::vector<float>{-0.6f, 0, 0.8f, -0.0f}));
  EXPECT_EQ(lower->keys->scale.frames, (std::vector<float>{5, 6}));
  EXPECT_FALSE(lower->scale_poses);  // B3D's rule unless the model says otherwise
  TEntity* holder = root->FindChild("holder");
  ASSERT_NE(holder, nullptr);
  TMesh* prop = holder->FindChild("prop") != nullptr ? holder->FindChild("prop")->AsMesh() : nullptr;
  ASSERT_NE(prop, nullptr);
  EXPECT_FLOAT_EQ(prop->sx, 2);
  EXPECT_EQ(prop->CountSurfaces(), 1);
  EXPECT_NEAR(holder->EntityYaw(0), 106.26f, 0.01f);
}

TEST_F(ModelDesc, AMeshUsedTwiceIsCopiedAndAbsentArraysHaveDefaults) {
  Desc d;
  Desc::Surface s;
  s.coords = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  s.tris = {2, 1, 0};
  s.smooth_normals = true;
  d.meshes.push_back({{s}, {}});
  d.nodes.resize(3);
  d.nodes[1].parent = d.nodes[2].parent = 0;
  d.nodes[1].mesh = d.nodes[2].mesh = 0;
  TMesh* root = TModelBuilder::Build(d, nullptr);
  ASSERT_NE(root, nullptr);
  TMesh* a = root->GetChild(1)->AsMesh();
  TMesh* b = root->GetChild(2)->AsMesh();
  ASSERT_EQ(a->CountSurfaces(), 1);
  ASSERT_EQ(b->CountSurfaces(), 1);
  EXPECT_NE(a->GetSurface(1), b->GetSurface(1));
  EXPECT_EQ(a->GetSurface(1)->vert_coords, b->GetSurface(1)->vert_coords);
  const TSurface& surf = *b->GetSurface(1);
  EXPECT_EQ(surf.vert_col, std::vector<float>(12, 1.0f));  // white
  EXPECT_EQ(surf.vert_tex_coords1, std::vector<float>(6, 0.0f));
  // Normals computed: the triangle faces +z in the engine's space.
  EXPECT_NEAR(surf.VertexNZ(0), 1, 1e-6f);
}

TEST_F(ModelDesc, BuildingPastTheBudgetLeavesNothing) {
  Desc d = AnimatedModel();
  d.file = "tiny.b3d";
  TLoadBudget budget(1024);  // less than the entities need
  EXPECT_THROW(TModelBuilder::Build(d, nullptr), TModelError);
  EXPECT_EQ(NewEntities(), 0u);
}

}  // namespace
