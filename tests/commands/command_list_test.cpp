// The command list as a whole: command_list.h names the 208 commands of the command table,
// group by group, and the commands added since; each listed name is a command declared in
// engine.h (taking its address fails to compile otherwise) and engine.h declares no other; and
// every command's signature follows the forwarding rule against its target (checked at compile
// time).
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "engine/collision/col_pass.h"
#include "engine/core/command_list.h"
#include "engine/engine.h"

namespace {

// ---- signatures: the forwarding rule at compile time ----

// A callable's result and its argument list; a method's receiver becomes the first argument.
template <class F>
struct Sig;
// Matches free functions and also static class functions, whose address is an ordinary function
// pointer. Such a target adds no receiver, so a creator command must have exactly the class
// function's argument list.
template <class R, class... A>
struct Sig<R (*)(A...)> {
  using Ret = R;
  using Args = std::tuple<A...>;
};
// The class is deduced from the member pointer, so a method inherited from a base gives the base
// that declares it: a TEntity method named through TMesh yields TEntity* as first argument, and
// the command must take the same.
template <class R, class C, class... A>
struct Sig<R (C::*)(A...)> {
  using Ret = R;
  using Args = std::tuple<C*, A...>;
};
// The receiver stays a plain C* even for a const method. With const C* here, a command taking
// TEntity* could not match a const reader of TEntity.
template <class R, class C, class... A>
struct Sig<R (C::*)(A...) const> {
  using Ret = R;
  using Args = std::tuple<C*, A...>;
};

template <class Tuple, class T>
struct Append;
// Unpacks the tuple and puts T at the end: the arguments (int, int) with T = TTexture* become
// (int, int, TTexture*).
template <class... A, class T>
struct Append<std::tuple<A...>, T> {
  using type = std::tuple<A..., T>;
};

// The eight commands whose target only acts but which return nothing.
constexpr bool ReturnsNothing(std::string_view name) {
  // Names are compared as exact text with the spelling EXPECT_FORWARD makes from the command's
  // name. A renamed command drops out of this list and is then held to the plain rule, where its
  // void result against the target's int fails the build.
  return name == "AddMesh" || name == "FitMesh" || name == "FlipMesh" || name == "FreeTexture" ||
         name == "PaintMesh" || name == "PositionMesh" || name == "RotateMesh" ||
         name == "ScaleMesh";
}
// The texture class functions whose last argument (the template texture) the command fills in.
constexpr bool PassesNoTemplate(std::string_view name) {
  return name == "CreateTexture" || name == "LoadTexture" || name == "LoadAnimTexture";
}

// True when the command Cmd takes the receiver first and then the target's arguments, and
// returns what the target returns (or nothing, for the eight above).
template <class Cmd, class Target>
constexpr bool FollowsTheRule(std::string_view name) {
  using C = Sig<Cmd>;
  using T = Sig<Target>;
  if (ReturnsNothing(name)) {
    return std::is_same_v<typename C::Args, typename T::Args> && std::is_void_v<typename C::Ret> &&
           std::is_same_v<typename T::Ret, int>;
  }
  if (PassesNoTemplate(name)) {
    return std::is_same_v<typename Append<typename C::Args, TTexture*>::type, typename T::Args> &&
           std::is_same_v<typename C::Ret, typename T::Ret>;
  }
  if (name == "EntityInView") return true;  // checked on its own below
  return std::is_same_v<typename C::Args, typename T::Args> &&
         std::is_same_v<typename C::Ret, typename T::Ret>;
}

#define EXPECT_FORWARD(Class, name)                                                    \
  static_assert(FollowsTheRule<decltype(&name), decltype(&Class::name)>(#name), #name \
                " does not forward to " #Class "::" #name " as the rule says");
#define FORWARD_TGLOBAL(name) EXPECT_FORWARD(TGlobal, name)
#define FORWARD_TGLINT2D(name) EXPECT_FORWARD(TGlint2D, name)
#define FORWARD_TENTITY(name) EXPECT_FORWARD(TEntity, name)
#define FORWARD_TPIVOT(name) EXPECT_FORWARD(TPivot, name)
#define FORWARD_TMESH(name) EXPECT_FORWARD(TMesh, name)
#define FORWARD_TSURFACE(name) EXPECT_FORWARD(TSurface, name)
#define FORWARD_TBRUSH(name) EXPECT_FORWARD(TBrush, name)
#define FORWARD_TTEXTURE(name) EXPECT_FORWARD(TTexture, name)
#define FORWARD_TSPRITE(name) EXPECT_FORWARD(TSprite, name)
#define FORWARD_TCAMERA(name) EXPECT_FORWARD(TCamera, name)
#define FORWARD_TLIGHT(name) EXPECT_FORWARD(TLight, name)
#define FORWARD_TPICK(name) EXPECT_FORWARD(TPick, name)
#define FORWARD_TVECTOR(name) EXPECT_FORWARD(TVector, name)
#define FORWARD_TSOUND3D(name) EXPECT_FORWARD(TSound3D, name)
#define FORWARD_TCOLLISIONPASS(name) EXPECT_FORWARD(TCollisionPass, name)
#define FORWARD_TTERRAIN(name) EXPECT_FORWARD(TTerrain, name)
#define FORWARD_TDEBUGOVERLAY(name) EXPECT_FORWARD(TDebugOverlay, name)

ENGINE_COMMANDS_WORLD(FORWARD_TGLOBAL)
ENGINE_COMMANDS_2D(FORWARD_TGLINT2D)
ENGINE_COMMANDS_ENTITY(FORWARD_TENTITY)
ENGINE_COMMANDS_TFORM(FORWARD_TENTITY)
ENGINE_COMMANDS_PIVOT(FORWARD_TPIVOT)
ENGINE_COMMANDS_MESH_CREATE(FORWARD_TMESH)
ENGINE_COMMANDS_MESH(FORWARD_TMESH)
ENGINE_COMMANDS_SURFACE(FORWARD_TSURFACE)
ENGINE_COMMANDS_BRUSH_CREATE(FORWARD_TBRUSH)
ENGINE_COMMANDS_BRUSH(FORWARD_TBRUSH)
ENGINE_COMMANDS_TEXTURE_CREATE(FORWARD_TTEXTURE)
ENGINE_COMMANDS_TEXTURE(FORWARD_TTEXTURE)
ENGINE_COMMANDS_SPRITE_CREATE(FORWARD_TSPRITE)
ENGINE_COMMANDS_SPRITE(FORWARD_TSPRITE)
ENGINE_COMMANDS_CAMERA_CREATE(FORWARD_TCAMERA)
ENGINE_COMMANDS_CAMERA(FORWARD_TCAMERA)
ENGINE_COMMANDS_PROJECTED(FORWARD_TCAMERA)
ENGINE_COMMANDS_LIGHT_CREATE(FORWARD_TLIGHT)
ENGINE_COMMANDS_LIGHT(FORWARD_TLIGHT)
ENGINE_COMMANDS_PICK(FORWARD_TPICK)
ENGINE_COMMANDS_VECTOR(FORWARD_TVECTOR)
ENGINE_COMMANDS_SOUND(FORWARD_TSOUND3D)
ENGINE_COMMANDS_COLLISION_THREADS(FORWARD_TCOLLISIONPASS)
ENGINE_COMMANDS_CHECKS(FORWARD_TGLOBAL)
ENGINE_COMMANDS_TWO_SIDED(FORWARD_TENTITY)
ENGINE_COMMANDS_TERRAIN_CREATE(FORWARD_TTERRAIN)
ENGINE_COMMANDS_TERRAIN(FORWARD_TTERRAIN)
ENGINE_COMMANDS_ANIM_SEQS(FORWARD_TENTITY)
ENGINE_COMMANDS_DEBUG(FORWARD_TDEBUGOVERLAY)

// EntityInView: entity first, the receiving camera second; the method's float becomes an int.
static_assert(std::is_same_v<decltype(&EntityInView), int (*)(TEntity*, TCamera*)>);
static_assert(std::is_same_v<decltype(&TCamera::EntityInView), float (TCamera::*)(TEntity*)>);

// ---- names ----

struct Command {
  const char* name;
  // Commands of different signatures are cast to this one type so that they fit in one vector. It
  // serves for comparison only; calling through it would be undefined behaviour for a command
  // whose real type differs.
  void (*address)();
};

#define LISTED(name) Command{#name, reinterpret_cast<void (*)()>(&name)},
// Here list is the bare name of a list macro. It stays unexpanded as an argument and becomes a
// macro call once it meets (LISTED), so the same lists feed these vectors and the signature
// checks.
#define GROUP(list) std::vector<Command>{list(LISTED)}

// The command table, row by row.
const std::vector<std::vector<std::string>> kTable = {
    {"AmbientLight", "AntiAlias", "ClearCollisions", "ClearWorld", "Collisions", "Graphics3D",
     "RenderWorld", "UpdateWorld", "Wireframe"},
    {"Text", "BeginFlat2D", "EndFlat2D"},
    {"Animate", "Animating", "AnimLength", "AnimSeq", "AnimTime", "CollisionEntity",
     "CollisionNX", "CollisionNY", "CollisionNZ", "CollisionSurface", "CollisionTime",
     "CollisionTriangle", "CollisionX", "CollisionY", "CollisionZ", "CopyEntity", "CountChildren",
     "CountCollisions", "DeltaPitch", "DeltaYaw", "EntityAlpha", "EntityAutoFade", "EntityBlend",
     "EntityBox", "EntityClass", "EntityCollided", "EntityColor", "EntityDistance", "EntityFX",
     "EntityName", "EntityOrder", "EntityParent", "EntityPickMode", "EntityPitch", "EntityRadius",
     "EntityRoll", "EntityScaleX", "EntityScaleY", "EntityScaleZ", "EntityShininess",
     "EntityTexture", "EntityType", "EntityX", "EntityY", "EntityYaw", "EntityZ",
     "ExtractAnimSeq", "FindChild", "FreeEntity", "GetChild", "GetEntityType", "GetMatElement",
     "GetParent", "HideEntity", "InsertFrame", "MeshCullRadius", "MoveEntity", "NameEntity",
     "PaintEntity", "PlayFrame", "PointEntity", "PositionEntity", "RecordFrame", "ResetEntity",
     "RotateEntity", "ScaleEntity", "SetAnimationFrame", "SetAnimTime", "ShowEntity",
     "TranslateEntity", "TurnEntity", "TweenFrame"},
    {"TFormPoint", "TFormVector", "TFormNormal", "TFormedX", "TFormedY", "TFormedZ"},
    {"CreatePivot"},
    {"CreateMesh", "CreateCube", "CreateSphere", "CreateCylinder", "CreateCone", "LoadMesh",
     "LoadAnimMesh"},
    {"AddMesh", "CopyMesh", "CountSurfaces", "CreateSurface", "FindSurface", "FitMesh", "FlipMesh",
     "GetSurface", "MeshDepth", "MeshHeight", "MeshWidth", "PaintMesh", "PositionMesh",
     "RotateMesh", "ScaleMesh", "UpdateNormals"},
    {"AddTriangle", "AddVertex", "ClearSurface", "CountTriangles", "CountVertices",
     "PaintSurface", "TriangleVertex", "VertexAlpha", "VertexBlue", "VertexColor", "VertexCoords",
     "VertexGreen", "VertexNormal", "VertexNX", "VertexNY", "VertexNZ", "VertexRed",
     "VertexTexCoords", "VertexU", "VertexV", "VertexW", "VertexX", "VertexY", "VertexZ"},
    {"CreateBrush", "LoadBrush", "GetEntityBrush", "GetSurfaceBrush"},
    {"BrushAlpha", "BrushBlend", "BrushColor", "BrushFX", "BrushShininess", "BrushTexture",
     "FreeBrush"},
    {"CreateTexture", "LoadTexture", "LoadAnimTexture", "GetBrushTexture", "TextureFilter",
     "ClearTextureFilters"},
    {"BackBufferToTex", "FreeTexture", "PositionTexture", "RotateTexture", "ScaleTexture",
     "SetCubeFace", "SetCubeMode", "TextureBlend", "TextureCoords", "TextureHeight", "TextureName",
     "TextureWidth"},
    {"CreateSprite", "LoadSprite"},
    {"HandleSprite", "RotateSprite", "ScaleSprite", "SpriteViewMode"},
    {"CreateCamera"},
    {"CameraClsColor", "CameraClsMode", "CameraFogColor", "CameraFogMode", "CameraFogRange",
     "CameraProject", "CameraProjMode", "CameraRange", "CameraViewport", "CameraZoom",
     "EntityInView"},
    {"ProjectedX", "ProjectedY", "ProjectedZ"},
    {"CreateLight"},
    {"LightColor", "LightConeAngles", "LightRange"},
    {"CameraPick", "EntityPick", "EntityVisible", "LinePick", "PickedEntity", "PickedNX",
     "PickedNY", "PickedNZ", "PickedSurface", "PickedTime", "PickedTriangle", "PickedX",
     "PickedY", "PickedZ"},
    {"VectorPitch", "VectorYaw"},
};

std::vector<std::string> Names(const std::vector<Command>& commands) {
  std::vector<std::string> names;
  for (const Command& c : commands) names.emplace_back(c.name);
  return names;
}

// Vectors are compared element by element, so order counts as well as membership: a command moved
// within its list fails its row. The sound and collision-thread groups are left out because kTable
// has no rows for them.
TEST(CommandList, NamesTheTableGroupByGroup) {
  const std::vector<std::vector<Command>> groups = {
      GROUP(ENGINE_COMMANDS_WORLD),         GROUP(ENGINE_COMMANDS_2D),
      GROUP(ENGINE_COMMANDS_ENTITY),        GROUP(ENGINE_COMMANDS_TFORM),
      GROUP(ENGINE_COMMANDS_PIVOT),         GROUP(ENGINE_COMMANDS_MESH_CREATE),
      GROUP(ENGINE_COMMANDS_MESH),          GROUP(ENGINE_COMMANDS_SURFACE),
      GROUP(ENGINE_COMMANDS_BRUSH_CREATE),  GROUP(ENGINE_COMMANDS_BRUSH),
      GROUP(ENGINE_COMMANDS_TEXTURE_CREATE), GROUP(ENGINE_COMMANDS_TEXTURE),
      GROUP(ENGINE_COMMANDS_SPRITE_CREATE), GROUP(ENGINE_COMMANDS_SPRITE),
      GROUP(ENGINE_COMMANDS_CAMERA_CREATE), GROUP(ENGINE_COMMANDS_CAMERA),
      GROUP(ENGINE_COMMANDS_PROJECTED),     GROUP(ENGINE_COMMANDS_LIGHT_CREATE),
      GROUP(ENGINE_COMMANDS_LIGHT),         GROUP(ENGINE_COMMANDS_PICK),
      GROUP(ENGINE_COMMANDS_VECTOR)};
  // Has to stop the test on a mismatch, because g indexes both vectors below and would run past
  // the end of a shorter kTable.
  ASSERT_EQ(groups.size(), kTable.size());
  for (std::size_t g = 0; g < groups.size(); ++g) {
    EXPECT_EQ(Names(groups[g]), kTable[g]) << "row " << g + 1 << " of the table";
  }
}

TEST(CommandList, HasTheTable208DistinctCommandsEachDeclared) {
  const std::vector<Command> all = GROUP(ENGINE_COMMANDS_TABLE);
  std::size_t table_size = 0;
  for (const auto& row : kTable) table_size += row.size();
  EXPECT_EQ(table_size, 208u);
  EXPECT_EQ(all.size(), 208u);
  // Sets drop duplicates: a name listed twice, or two names bound to one function, leaves fewer
  // than 208 entries although the vector still holds 208.
  std::set<std::string> names;
  std::set<void (*)()> addresses;
  for (const Command& c : all) {
    names.insert(c.name);
    addresses.insert(c.address);
    EXPECT_NE(c.address, nullptr) << c.name;
  }
  EXPECT_EQ(names.size(), 208u);
  EXPECT_EQ(addresses.size(), 208u) << "two names share one definition";
}

// The free functions engine.h declares after its first banner (the classes' headers come
// before it), read from the source.
std::set<std::string> DeclaredInEngineHeader() {
  // Reads the source tree while the test runs, so the tree must still be there. A file that cannot
  // be opened gives empty text, no banner is found, and the empty set returned trips the caller's
  // ASSERT_FALSE.
  std::ifstream in(std::string(STAY_ABOARD_SOURCE_DIR) + "/engine/engine.h");
  std::stringstream text;
  text << in.rdbuf();
  const std::string source = text.str();
  const std::size_t first_banner = source.find("// ----");
  std::set<std::string> names;
  if (first_banner == std::string::npos) return names;
  std::istringstream lines(source.substr(first_banner));
  // Expects a one-word return type at the start of the line, an optional star on either side of
  // the space, then the name and its parenthesis: "int EntityInView(" captures EntityInView.
  // Indented lines and comments do not match. Neither does a type of two words such as "const T*",
  // so a command declared that way would be reported as not declared.
  const std::regex declaration(R"(^[A-Za-z_][\w:<>]*\*?\s+\*?(\w+)\()");
  std::string line;
  std::smatch m;
  while (std::getline(lines, line)) {
    if (std::regex_search(line, m, declaration)) names.insert(m[1]);
  }
  return names;
}

// Checked in both directions, so a failure names the command and the side that lacks it. Comparing
// sizes alone would let one missing and one surplus name cancel out.
TEST(CommandList, IsExactlyWhatEngineHeaderDeclares) {
  std::set<std::string> listed;
  for (const Command& c : GROUP(ENGINE_COMMANDS)) listed.insert(c.name);
  const std::set<std::string> declared = DeclaredInEngineHeader();
  ASSERT_FALSE(declared.empty()) << "engine/engine.h not found under " STAY_ABOARD_SOURCE_DIR;
  for (const std::string& name : declared) {
    EXPECT_TRUE(listed.count(name)) << name << " is declared in engine.h but not listed";
  }
  for (const std::string& name : listed) {
    EXPECT_TRUE(declared.count(name)) << name << " is listed but engine.h does not declare it";
  }
}

}  // namespace
