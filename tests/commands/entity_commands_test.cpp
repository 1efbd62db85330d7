// The entity commands (TEntity methods with the entity first; the space-conversion class
// functions; CreatePivot), each called through its free function and seen to reach its target.
#include <cmath>
#include <functional>

#include "engine/core/world.h"
#include "tests/commands/command_fixture.h"

namespace {

// Adds nothing to the fixture but a suite name. The tests below that count entries in g_world rely
// on the world being empty when they start.
class EntityCommands : public CommandTest {};

TEST_F(EntityCommands, TransformsAndTheirReaders) {
  TPivot* p = CreatePivot(nullptr);
  EXPECT_EQ(PositionEntity(p, 1, 2, 3, 0), 0);
  EXPECT_FLOAT_EQ(EntityX(p, 0), 1);
  EXPECT_FLOAT_EQ(EntityY(p, 0), 2);
  EXPECT_FLOAT_EQ(EntityZ(p, 0), 3);

  // Positive yaw turns left, so after a quarter turn the entity's forward axis is world -x.
  EXPECT_EQ(RotateEntity(p, 0, 90, 0, 0), 0);
  EXPECT_NEAR(EntityYaw(p, 0), 90, 1e-3);
  // One unit along the entity's own forward axis, now world -x, takes it from (1, 2, 3) to (0, 2,
  // 3): x drops to 0 and z stays 3.
  EXPECT_EQ(MoveEntity(p, 0, 0, 1), 0);
  EXPECT_NEAR(EntityX(p, 1), 0, 1e-5);
  EXPECT_NEAR(EntityZ(p, 1), 3, 1e-5);
  EXPECT_EQ(TranslateEntity(p, 0, 0, 1, 0), 0);  // world axes, whatever the rotation
  EXPECT_NEAR(EntityZ(p, 1), 4, 1e-5);
  EXPECT_EQ(TurnEntity(p, 0, 10, 0, 0), 0);
  EXPECT_NEAR(EntityYaw(p, 1), 100, 1e-3);

  // Sets the angles where TurnEntity adds to them: yaw reads 30 afterwards, not 100 + 30.
  EXPECT_EQ(RotateEntity(p, 20, 30, 40, 0), 0);
  EXPECT_NEAR(EntityPitch(p, 0), 20, 1e-3);
  EXPECT_NEAR(EntityYaw(p, 0), 30, 1e-3);
  EXPECT_NEAR(EntityRoll(p, 0), 40, 1e-3);

  EXPECT_EQ(ScaleEntity(p, 2, 3, 4, 0), 0);
  EXPECT_NEAR(EntityScaleX(p, 0), 2, 1e-5);
  EXPECT_NEAR(EntityScaleY(p, 0), 3, 1e-5);
  EXPECT_NEAR(EntityScaleZ(p, 1), 4, 1e-4);

  // The cached global matrix: row 3 holds the translation, z negated (matrix space).
  EntityX(p, 1);
  // GetMatElement returns the cached matrix as it stands, so the global EntityX read above, whose
  // result is dropped, is there to refresh it. The entity is at z = 4 by now, hence -4 below.
  EXPECT_FLOAT_EQ(GetMatElement(p, 3, 0), p->mat.grid[3][0]);
  EXPECT_NEAR(GetMatElement(p, 3, 2), -4, 1e-5);
}

TEST_F(EntityCommands, DirectionsAndDistances) {
  TPivot* eye = CreatePivot(nullptr);
  TPivot* right = CreatePivot(nullptr);
  PositionEntity(right, 10, 0, 0, 0);
  TPivot* above = CreatePivot(nullptr);
  PositionEntity(above, 0, 10, 0, 0);

  EXPECT_FLOAT_EQ(EntityDistance(eye, right), 10);
  // Positive yaw turns left, so a target on +x, a quarter turn to the right, gives -90.
  EXPECT_NEAR(DeltaYaw(eye, right), -90, 1e-4);
  EXPECT_NEAR(DeltaPitch(eye, above), -90, 1e-4);
  EXPECT_EQ(PointEntity(eye, right, 0), 0);
  EXPECT_NEAR(EntityYaw(eye, 1), -90, 1e-3);
  // PointEntity applies the opposite of DeltaPitch's sign: pitch 90 points the nose up.
  EXPECT_EQ(PointEntity(eye, above, 0), 0);
  EXPECT_NEAR(EntityPitch(eye, 1), 90, 1e-3);
}

TEST_F(EntityCommands, HierarchyNamesAndVisibility) {
  TPivot* parent = CreatePivot(nullptr);
  TMesh* child = CreateCube(parent);
  EXPECT_EQ(CountChildren(parent), 1);
  EXPECT_EQ(GetChild(parent, 1), child);
  EXPECT_EQ(GetChild(parent, 2), nullptr);
  EXPECT_EQ(GetParent(child), parent);
  EXPECT_EQ(EntityClass(parent), "Pivot");
  EXPECT_EQ(EntityClass(child), "Mesh");
  EXPECT_EQ(NameEntity(child, "box"), 0);
  EXPECT_EQ(EntityName(child), "box");
  EXPECT_EQ(FindChild(parent, "box"), child);
  EXPECT_EQ(FindChild(parent, "Box"), nullptr);

  TEntity* copy = CopyEntity(parent, nullptr);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(EntityClass(copy), "Pivot");
  EXPECT_EQ(CountChildren(copy), 1);
  EXPECT_EQ(EntityName(GetChild(copy, 1)), "box");
  EXPECT_NE(GetChild(copy, 1), child);

  PositionEntity(parent, 5, 0, 0, 0);
  // The child sat at the origin of a parent moved to x = 5. With the last argument 1 its world
  // position is kept, so once it has no parent its local x becomes 5.
  EXPECT_EQ(EntityParent(child, nullptr, 1), 0);  // keeps its world position
  EXPECT_EQ(GetParent(child), nullptr);
  EXPECT_EQ(CountChildren(parent), 0);
  EXPECT_NEAR(EntityX(child, 0), 5, 1e-5);

  EXPECT_EQ(HideEntity(child), 0);
  EXPECT_EQ(child->Hidden(), 1);
  EXPECT_EQ(ShowEntity(child), 0);
  EXPECT_EQ(child->Hidden(), 0);
  EXPECT_EQ(EntityOrder(child, 5), 0);
  EXPECT_EQ(child->order, 5);

  const std::size_t before = g_world.all_entities.size();
  EXPECT_EQ(FreeEntity(copy), 0);  // with its child
  // Two entries go: the copied pivot and the copied cube under it. The original parent and child
  // stay.
  EXPECT_EQ(g_world.all_entities.size(), before - 2);
}

TEST_F(EntityCommands, AppearanceGoesIntoTheEntityBrush) {
  TMesh* cube = CreateCube(nullptr);
  EXPECT_EQ(EntityColor(cube, 255, 51, 0), 0);
  EXPECT_FLOAT_EQ(cube->brush->red, 1);
  // Colours are given as 0 .. 255 and stored as 0 .. 1: 51 / 255 = 0.2.
  EXPECT_FLOAT_EQ(cube->brush->green, 0.2f);
  EXPECT_FLOAT_EQ(cube->brush->blue, 0);
  EXPECT_EQ(EntityAlpha(cube, 0.5f), 0);
  EXPECT_FLOAT_EQ(cube->brush->alpha, 0.5f);
  EXPECT_EQ(EntityShininess(cube, 0.75f), 0);
  EXPECT_FLOAT_EQ(cube->brush->shine, 0.75f);
  EXPECT_EQ(EntityBlend(cube, 3), 0);
  EXPECT_EQ(cube->brush->blend, 3);
  EXPECT_EQ(EntityFX(cube, 1 | 4), 0);
  EXPECT_EQ(cube->brush->fx, 5);
  EXPECT_EQ(EntityAutoFade(cube, 10, 20), 0);
  EXPECT_EQ(cube->auto_fade, 1);
  EXPECT_FLOAT_EQ(cube->fade_near, 10);
  EXPECT_FLOAT_EQ(cube->fade_far, 20);

  // Frame 5 of a three-frame texture clamps to 2.
  TTexture* texture = CreateTexture(4, 4, 0, 3);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(EntityTexture(cube, texture, 5, 1), 0);
  EXPECT_EQ(cube->brush->tex[1].get(), texture);
  EXPECT_EQ(cube->brush->tex_frame, 2);
  // Only layer 1 was set, yet the count is 2: it reaches up to the highest layer used and does not
  // count the filled ones.
  EXPECT_EQ(cube->brush->no_texs, 2);

  TBrush* paint = CreateBrush(0, 0, 255);
  BrushAlpha(paint, 0.25f);
  // Painting replaces the whole brush, not just the colour: the texture set on layer 1 is gone
  // afterwards because the paint brush has none.
  EXPECT_EQ(PaintEntity(cube, paint), 0);
  EXPECT_FLOAT_EQ(cube->brush->red, 0);
  EXPECT_FLOAT_EQ(cube->brush->blue, 1);
  EXPECT_FLOAT_EQ(cube->brush->alpha, 0.25f);
  EXPECT_EQ(cube->brush->tex[1].get(), nullptr);
  FreeBrush(paint);
  FreeTexture(texture);
}

TEST_F(EntityCommands, PickAndCollisionProperties) {
  TMesh* cube = CreateCube(nullptr);
  EXPECT_EQ(EntityPickMode(cube, 2, 1), 0);
  EXPECT_EQ(cube->pick_mode, 2);
  EXPECT_EQ(cube->obscurer, 1);
  EXPECT_EQ(g_world.pick_entities.size(), 1u);

  EXPECT_EQ(EntityRadius(cube, 2, 0), 0);
  ScaleEntity(cube, 1, 3, 2, 0);
  // Scaling after EntityRadius changes the stored radii. The x radius becomes 2 * 3 = 6, using the
  // largest scale and not its own scale of 1; the second radius, given as 0, ends up equal to the
  // first.
  EXPECT_FLOAT_EQ(cube->radius_x, 6);
  EXPECT_FLOAT_EQ(cube->radius_y, 6);

  EXPECT_EQ(EntityBox(cube, -1, -2, -3, 2, 4, 6), 0);
  // The box is kept as given: y stays -2 although the cube is scaled by 3 along y.
  EXPECT_FLOAT_EQ(cube->box_y, -2);
  EXPECT_FLOAT_EQ(cube->box_d, 6);

  EXPECT_EQ(EntityType(cube, 7, 0), 0);
  EXPECT_EQ(GetEntityType(cube), 7);
  EXPECT_EQ(g_world.collision_type_lists[7].size(), 1u);

  EXPECT_EQ(MeshCullRadius(cube, 5), 0);
  // Stored with its sign turned, so code that reads the field after this command meets a negative
  // number.
  EXPECT_FLOAT_EQ(cube->cull_radius, -5);
}

TEST_F(EntityCommands, CollisionRecordsAreReadBack) {
  // The sphere touches the cube's near face at (0, 0, -1), three fifths of the way along.
  const Sweep scene = BallIntoWall();
  TMesh* wall = scene.wall;
  TPivot* ball = scene.ball;
  UpdateWorld(1);

  ASSERT_EQ(CountCollisions(ball), 1);
  EXPECT_NEAR(CollisionX(ball, 1), 0, 1e-3);
  EXPECT_NEAR(CollisionY(ball, 1), 0, 1e-3);
  EXPECT_NEAR(CollisionZ(ball, 1), -1, 1e-3);
  EXPECT_NEAR(CollisionNX(ball, 1), 0, 1e-3);
  EXPECT_NEAR(CollisionNY(ball, 1), 0, 1e-3);
  EXPECT_NEAR(CollisionNZ(ball, 1), -1, 1e-3);
  // The centre travels 5 units, from z = -5 to 0, and a sphere of radius 1 touches the face at z =
  // -1 when its centre is at -2: 3 / 5 = 0.6.
  EXPECT_NEAR(CollisionTime(ball, 1), 0.6f, 1e-3);
  EXPECT_EQ(CollisionEntity(ball, 1), wall);
  EXPECT_EQ(CollisionSurface(ball, 1), GetSurface(wall, 1));
  // The triangle hit lies in the near face.
  TSurface* surf = GetSurface(wall, 1);
  const int tri = CollisionTriangle(ball, 1);
  // Any triangle of the near face passes, since the touch point is the middle of the face and only
  // the plane z = -1 is certain.
  for (int corner = 0; corner < 3; ++corner) {
    EXPECT_FLOAT_EQ(VertexZ(surf, TriangleVertex(surf, tri, corner)), -1);
  }
  EXPECT_EQ(EntityCollided(ball, 2), wall);
  // The second argument is the type looked for. The wall never moved, yet it reports the ball that
  // ran into it.
  EXPECT_EQ(EntityCollided(wall, 1), ball);
  // Out of range: 0 and none.
  EXPECT_FLOAT_EQ(CollisionX(ball, 2), 0);
  EXPECT_EQ(CollisionEntity(ball, 0), nullptr);

  EXPECT_EQ(ResetEntity(ball), 0);
  EXPECT_EQ(CountCollisions(ball), 0);
}

TEST_F(EntityCommands, AnimationSequencesAndTime) {
  TPivot* p = CreatePivot(nullptr);
  const int seq = ExtractAnimSeq(p, 5, 10, 0);
  EXPECT_EQ(seq, 1);
  EXPECT_EQ(ExtractAnimSeq(p, 1, 2, seq), 2);  // frames 6 .. 7 of sequence 1

  EXPECT_EQ(Animate(p, 1, 0.5f, seq, 0), 0);
  EXPECT_EQ(AnimSeq(p), seq);
  EXPECT_EQ(AnimLength(p), 5);
  EXPECT_EQ(Animating(p), 1);
  EXPECT_FLOAT_EQ(AnimTime(p), 0);
  EXPECT_FLOAT_EQ(p->anim_speed, 0.5f);

  Animate(p, 1, 1, 2, 0);
  EXPECT_EQ(AnimLength(p), 1);
  // The field holds the absolute frame, 5 + 1 = 6, while AnimTime counts from the start of the
  // sequence. That is why it read 0 above for a sequence starting at frame 5.
  EXPECT_FLOAT_EQ(p->anim_time, 6);

  // Posed at time 3 of sequence 1 (frame 8) and no longer advancing.
  EXPECT_EQ(SetAnimTime(p, 3, seq), 0);
  EXPECT_EQ(Animating(p), 0);
  EXPECT_EQ(AnimSeq(p), seq);
  EXPECT_FLOAT_EQ(AnimTime(p), 3);
}

TEST_F(EntityCommands, RecordedFrames) {
  TPivot* p = CreatePivot(nullptr);
  EXPECT_EQ(SetAnimationFrame(p, 0, 1, 2, 3, 0, 0, 0, 1, 1, 1), 0);
  PositionEntity(p, 10, 0, 0, 0);
  RotateEntity(p, 0, 90, 0, 0);
  EXPECT_EQ(RecordFrame(p, 1), 0);
  // The highest frame index, not the number of frames: frames 0 and 1 exist.
  EXPECT_EQ(p->MaxFrames, 1);

  EXPECT_EQ(PlayFrame(p, 0), 0);
  EXPECT_NEAR(EntityX(p, 1), 1, 1e-5);
  EXPECT_NEAR(EntityZ(p, 1), 3, 1e-5);
  EXPECT_NEAR(EntityYaw(p, 1), 0, 1e-3);

  EXPECT_EQ(TweenFrame(p, 0.5f), 0);  // halfway between frame 0 and frame 1
  // Position and angles are both blended: x = (1 + 10) / 2 = 5.5, z = (3 + 0) / 2 = 1.5, yaw = (0
  // + 90) / 2 = 45.
  EXPECT_NEAR(EntityX(p, 0), 5.5f, 1e-4);
  EXPECT_NEAR(EntityZ(p, 0), 1.5f, 1e-4);
  EXPECT_NEAR(EntityYaw(p, 0), 45, 1e-3);

  // Frames A, B become A, A, B.
  EXPECT_EQ(InsertFrame(p, 0), 0);
  EXPECT_EQ(p->MaxFrames, 2);
  PlayFrame(p, 1);
  EXPECT_NEAR(EntityX(p, 1), 1, 1e-5);
  PlayFrame(p, 2);
  EXPECT_NEAR(EntityX(p, 1), 10, 1e-5);
}

TEST_F(EntityCommands, SpaceConversionAndPivots) {
  TPivot* root = CreatePivot(nullptr);
  TPivot* p = CreatePivot(root);
  EXPECT_EQ(EntityClass(p), "Pivot");
  EXPECT_EQ(GetParent(p), root);
  EXPECT_EQ(g_world.all_entities.size(), 2u);
  PositionEntity(p, 10, 0, 0, 0);
  ScaleEntity(p, 2, 2, 2, 0);
  RotateEntity(root, 0, 90, 0, 0);  // p's x axis now points along world +z

  // Scale comes first, then p's offset: 1 * 2 + 10 = 12 along an axis the root has turned to world
  // +z. The way back gives (12 - 10) / 2 = 1. Each conversion overwrites the TFormed values, so
  // they are read before the next call.
  EXPECT_EQ(TFormPoint(1, 0, 0, p, nullptr), 0);
  EXPECT_NEAR(TFormedX(), 0, 1e-4);
  EXPECT_NEAR(TFormedY(), 0, 1e-4);
  EXPECT_NEAR(TFormedZ(), 12, 1e-4);
  EXPECT_EQ(TFormPoint(0, 0, 12, nullptr, p), 0);
  EXPECT_NEAR(TFormedX(), 1, 1e-4);
  // A vector takes the scale but not the position, so its length is 2; the normal below is brought
  // back to length 1.
  EXPECT_EQ(TFormVector(1, 0, 0, p, nullptr), 0);
  EXPECT_NEAR(TFormedZ(), 2, 1e-4);
  EXPECT_EQ(TFormNormal(1, 0, 0, p, nullptr), 0);
  EXPECT_NEAR(TFormedZ(), 1, 1e-4);
  EXPECT_NEAR(TFormedX(), 0, 1e-4);
}

TEST_F(EntityCommands, TFormedValuesChangeOnlyWithTheProgramsOwnTForm) {
  // The engine's own conversions (world-space placing, parenting, turning to a vector, picks,
  // culling while drawing) once left their results in the values the program reads.
  TPivot* turned = CreatePivot(nullptr);
  RotateEntity(turned, 10, 20, 30, 0);
  PositionEntity(turned, 1, 2, 3, 0);
  TMesh* cube = CreateCube(turned);
  EntityPickMode(cube, 2, 1);
  TCamera* camera = CreateCamera(nullptr);
  PositionEntity(camera, 0, 0, -10, 0);
  const struct Step {
    const char* what;
    std::function<void()> run;
  } steps[] = {
      {"PositionEntity in world space", [&] { PositionEntity(cube, 4, 5, 6, 1); }},
      {"EntityParent keeping the world place", [&] { EntityParent(cube, nullptr, 1); }},
      {"EntityParent into a parent", [&] { EntityParent(cube, turned, 1); }},
      {"AlignAxisToVector", [&] { AlignAxisToVector(cube, 1, 1, 0, 3, 1); }},
      {"RenderWorld", [&] { RenderWorld(); }},
      {"EntityInView", [&] { EntityInView(cube, camera); }},
      {"EntityPick", [&] { EntityPick(camera, 100); }},
      {"UpdateWorld", [&] { UpdateWorld(1); }},
  };
  for (const Step& step : steps) {
    TFormPoint(7, 8, 9, nullptr, nullptr);
    step.run();
    EXPECT_EQ(TFormedX(), 7) << step.what;
    EXPECT_EQ(TFormedY(), 8) << step.what;
    EXPECT_EQ(TFormedZ(), 9) << step.what;
  }
}

}  // namespace
