// Brushes without OpenGL: creation, texture slots with their frame clamp and refused slots,
// copies, comparison, and brushes read from entities and surfaces.
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "tests/support/gl_fixture.h"

namespace {

// A texture object with the given frame count and nothing uploaded.
Ref<TTexture> Frames(int count) {
  Ref<TTexture> t(new TTexture);
  t->no_frames = count;
  // All names start at 0, so two textures built here with the same frame count have equal names
  // until a test writes others into gltex.
  t->gltex.assign(static_cast<std::size_t>(count), 0);
  return t;
}

TEST(Brush, CreateBrushScalesTheColourAndLeavesTheRestDefault) {
  TBrush* b = CreateBrush(255, 128, 0);
  EXPECT_EQ(b->red, 1.0f);
  EXPECT_EQ(b->green, 128 / 255.0f);
  EXPECT_EQ(b->blue, 0.0f);
  EXPECT_EQ(b->alpha, 1.0f);
  EXPECT_EQ(b->shine, 0.0f);
  EXPECT_EQ(b->blend, 0);
  EXPECT_EQ(b->fx, 0);
  EXPECT_EQ(b->no_texs, 0);
  for (int i = 0; i < TBrush::kSlots; ++i) EXPECT_EQ(GetBrushTexture(b, i), nullptr);
  EXPECT_EQ(b->RefCount(), 1);  // the program's hold
  FreeBrush(b);
}

TEST(Brush, SettersStoreTheirValues) {
  // The Ref keeps the brush alive for the test and lets go of it at the end, so there is no
  // FreeBrush call as there is for the raw pointer above.
  Ref<TBrush> b(TBrush::CreateBrush(0, 0, 0));
  BrushColor(b, 51, 102, 255);
  BrushAlpha(b, 0.25f);
  BrushShininess(b, 0.75f);
  BrushBlend(b, 3);
  BrushFX(b, 16 | 1);
  // 51 and 102 are exactly 1/5 and 2/5 of 255, so a correctly rounded division gives the same
  // floats as 0.2f and 0.4f and an exact comparison holds.
  EXPECT_EQ(b->red, 0.2f);
  EXPECT_EQ(b->green, 0.4f);
  EXPECT_EQ(b->blue, 1.0f);
  EXPECT_EQ(b->alpha, 0.25f);
  EXPECT_EQ(b->shine, 0.75f);
  EXPECT_EQ(b->blend, 3);
  EXPECT_EQ(b->fx, 17);
}

TEST(Brush, BrushTextureClampsTheFrameAndRaisesTheSlotCount) {
  Ref<TTexture> three = Frames(3);
  struct Case {
    TTexture* texture;
    int frame, slot;
    int tex_frame, no_texs;
  } cases[] = {
      {three, 7, 2, 2, 3},   // frame lowered to the last one
      {three, -4, 0, 0, 1},  // raised to 0
      {three, 1, 5, 1, 6},
      {nullptr, 4, 1, 4, 2},   // no texture: no frame count to clamp to
      {nullptr, -2, 0, 0, 1},
  };
  for (const Case& c : cases) {
    // A new brush for each case, so no_texs comes from that case's slot alone. A null texture
    // raises it too: slot 1 gives 2 although the slot stays empty.
    Ref<TBrush> b(new TBrush);
    BrushTexture(b, c.texture, c.frame, c.slot);
    EXPECT_EQ(b->tex_frame, c.tex_frame) << c.frame << " " << c.slot;
    EXPECT_EQ(b->no_texs, c.no_texs) << c.frame << " " << c.slot;
    EXPECT_EQ(b->GetTex(c.slot), c.texture);
  }
  Ref<TBrush> b(new TBrush);
  // The higher slot is set first, so the second call shows that filling slot 1 does not bring the
  // count down from 5 to 2.
  BrushTexture(b, three, 0, 4);
  BrushTexture(b, three, 0, 1);
  EXPECT_EQ(b->no_texs, 5);  // the highest slot ever set + 1
}

TEST(Brush, SlotsOutsideTheEightAreRefusedAndTouchNothing) {
  Ref<TTexture> t = Frames(2);
  Ref<TBrush> b(new TBrush);
  BrushTexture(b, t, 1, 0);
  for (int slot : {-1, 8, 1000}) {
    // Made anew for each slot, so the comparison below demands exactly one message for each
    // refused call.
    LogCapture log;
    // Frame 3 is valid for a texture of four frames and would survive the clamp, so tex_frame
    // still being 1 proves that the call was refused before it stored anything.
    BrushTexture(b, Frames(4), 3, slot);
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"BrushTexture: texture slot " + std::to_string(slot) +
                                                     " is outside 0..7, ignored"}));
    EXPECT_EQ(b->no_texs, 1);
    EXPECT_EQ(b->tex_frame, 1);
    EXPECT_EQ(b->GetTex(slot), nullptr);
    EXPECT_EQ(GetBrushTexture(b, slot), nullptr);
  }
  EXPECT_EQ(b->GetTex(0), t.get());
}

TEST(Brush, CopySharesTexturesAndKeepsEveryField) {
  Ref<TTexture> t = Frames(4);
  Ref<TBrush> b(TBrush::CreateBrush(10, 20, 30));
  b->name = "steel";
  BrushAlpha(b, 0.5f);
  BrushShininess(b, 0.3f);
  BrushBlend(b, 2);
  BrushFX(b, 4);
  BrushTexture(b, t, 3, 6);
  // Set on the source so that the 0 expected in the copy means something: in_scene belongs to the
  // one brush and is not carried over, unlike the fields checked above it.
  b->in_scene = 1;
  Ref<TBrush> c(b->Copy());
  EXPECT_NE(c.get(), b.get());
  EXPECT_EQ(c->name, "steel");
  EXPECT_EQ(c->red, b->red);
  EXPECT_EQ(c->alpha, 0.5f);
  EXPECT_EQ(c->shine, 0.3f);
  EXPECT_EQ(c->blend, 2);
  EXPECT_EQ(c->fx, 4);
  EXPECT_EQ(c->tex_frame, 3);
  EXPECT_EQ(c->no_texs, 7);
  EXPECT_EQ(c->GetTex(6), t.get());
  EXPECT_EQ(c->in_scene, 0);
}

TEST(Brush, CompareBrushes) {
  Ref<TTexture> t = Frames(1);
  Ref<TTexture> other = Frames(1);
  Ref<TBrush> a(TBrush::CreateBrush(200, 100, 50));
  BrushTexture(a, t, 0, 0);
  // Null is accepted on either side: it equals only another null, never a real brush.
  EXPECT_EQ(TBrush::CompareBrushes(a, nullptr), 0);
  EXPECT_EQ(TBrush::CompareBrushes(nullptr, a), 0);
  EXPECT_EQ(TBrush::CompareBrushes(nullptr, nullptr), 1);

  // Each change to a copy of a, and whether the copy still equals a.
  struct Case {
    const char* change;
    // A plain function pointer, so the lambdas can capture nothing; the brush to change and the
    // second texture come in as arguments instead.
    void (*apply)(TBrush*, TTexture*);
    int equal;
  } cases[] = {
      {"nothing", [](TBrush*, TTexture*) {}, 1},
      {"name", [](TBrush* b, TTexture*) { b->name = "other"; }, 1},
      {"frame", [](TBrush* b, TTexture*) { b->tex_frame = 5; }, 1},
      {"colour", [](TBrush* b, TTexture*) { BrushColor(b, 200, 100, 51); }, 0},
      {"alpha", [](TBrush* b, TTexture*) { BrushAlpha(b, 0.99f); }, 0},
      {"shine", [](TBrush* b, TTexture*) { BrushShininess(b, 0.1f); }, 0},
      {"blend", [](TBrush* b, TTexture*) { BrushBlend(b, 1); }, 0},
      {"fx", [](TBrush* b, TTexture*) { BrushFX(b, 8); }, 0},
      {"slot count", [](TBrush* b, TTexture*) { b->no_texs = 2; }, 0},
      {"other texture", [](TBrush* b, TTexture* o) { BrushTexture(b, o, 0, 0); }, 0},
      {"slot 0 emptied", [](TBrush* b, TTexture*) { b->tex[0] = nullptr; }, 0},
      {"a texture in slot 7 too", [](TBrush* b, TTexture* o) { b->tex[7] = o; }, 0},
  };
  // Both textures start with the name 0, and textures are compared by their names, so without this
  // the "other texture" case would not be a real difference. The slot 7 case writes tex directly
  // and leaves no_texs at 1, so a comparison that stopped at the slot count would miss it.
  other->gltex[0] = 42;  // a different OpenGL name
  for (const Case& c : cases) {
    Ref<TBrush> copy(a->Copy());
    c.apply(copy, other);
    EXPECT_EQ(TBrush::CompareBrushes(a, copy), c.equal) << c.change;
    // The comparison must give the same answer in both orders, even where just one of the two
    // brushes has a texture in a slot.
    EXPECT_EQ(TBrush::CompareBrushes(copy, a), c.equal) << c.change;
  }
}

TEST(Brush, TexturesSharingTheirNamesCompareByBlendAndCoords) {
  Ref<TTexture> t = Frames(2);
  t->gltex = {7, 8};
  // A separate object with the same names as t: the brushes must compare equal although their
  // texture pointers differ.
  Ref<TTexture> twin = Frames(2);
  twin->gltex = {7, 8};
  Ref<TBrush> a(new TBrush), b(new TBrush);
  BrushTexture(a, t, 0, 0);
  BrushTexture(b, twin, 0, 0);
  EXPECT_EQ(TBrush::CompareBrushes(a, b), 1);
  twin->coords = 1;
  EXPECT_EQ(TBrush::CompareBrushes(a, b), 0);
  // Put back before blend changes, so the last check fails to match because of blend and not
  // because of coords.
  twin->coords = 0;
  twin->blend = 3;
  EXPECT_EQ(TBrush::CompareBrushes(a, b), 0);
}

TEST(Brush, BrushesReadFromEntitiesAndSurfacesAreIndependentCopies) {
  TEntity* pivot = CreatePivot(nullptr);
  EntityColor(pivot, 255, 0, 0);
  // The caller gets a brush of its own, to be released with FreeBrush; changing it must leave the
  // entity's colour as it was.
  TBrush* from_entity = GetEntityBrush(pivot);
  EXPECT_NE(from_entity, pivot->brush.get());
  EXPECT_EQ(TBrush::CompareBrushes(from_entity, pivot->brush), 1);
  BrushColor(from_entity, 0, 255, 0);
  EXPECT_EQ(pivot->brush->red, 1.0f);
  EXPECT_EQ(pivot->brush->green, 0.0f);

  TMesh* mesh = CreateMesh(nullptr);
  TBrush* painted = CreateBrush(0, 0, 255);
  TSurface* surf = CreateSurface(mesh, painted);
  TBrush* from_surface = GetSurfaceBrush(surf);
  EXPECT_EQ(TBrush::CompareBrushes(from_surface, surf->brush), 1);
  BrushAlpha(from_surface, 0.5f);
  EXPECT_EQ(surf->brush->alpha, 1.0f);

  FreeBrush(from_entity);
  FreeBrush(from_surface);
  FreeBrush(painted);
  FreeEntity(mesh);
  FreeEntity(pivot);
}

}  // namespace
