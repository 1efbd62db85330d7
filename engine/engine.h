// The engine's public interface: every engine class, and the procedural command set.
//
// Each command is a thin free function that forwards to exactly one method or class function
// of the same name: the receiver comes first, every argument is explicit. Commands that only act
// return 0 (or nothing, for the eight mesh and texture commands marked "void"). A command given
// no receiver where it needs one ends the program with a message naming the command.
//
//   TMesh* cube = CreateCube(nullptr);
//   PositionEntity(cube, 0, 0, 5, 0);
//   float x = EntityX(cube, 1);
//
// Ownership in short: entities belong to the world until FreeEntity. Brushes and textures a
// command hands out are the program's until FreeBrush / FreeTexture (anything that still uses
// them keeps them alive). Surfaces belong to their mesh.
//
// Only the commands and the engine classes are public. The engine's state (g_world, in
// engine/core/world.h), the model readers and the collision trees are internal: their headers
// stay out of this one, and tests that look inside include them explicitly.
//
// The command reference docs/commands.md is written from the declarations below by
// scripts/gen_command_docs.py: banners are its sections, "// -- Title --" lines its subsections,
// each command has a one-line description on its own line or the line above, and an int command
// returns 0 unless its description says what it "returns".
#pragma once

#include <string>

#include "engine/core/entity.h"
#include "engine/core/global.h"
#include "engine/core/math.h"
#include "engine/mesh/brush.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/sprite.h"
#include "engine/mesh/surface.h"
#include "engine/mesh/texture.h"
#include "engine/model/animation.h"
#include "engine/model/bone.h"
#include "engine/model/model_error.h"
#include "engine/collision/pick.h"
#include "engine/debug/debug_overlay.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/sound/sound3d.h"
#include "engine/terrain/terrain.h"

// ---------------------------------------------------------------------------------------------
// World and frame
// ---------------------------------------------------------------------------------------------
// Call Graphics3D once before anything that touches OpenGL (textures, rendering). Each frame:
// UpdateWorld, RenderWorld, then optionally BeginFlat2D ... 2D drawing ... EndFlat2D, then
// present the window.

// -- Window, frame and world settings (TGlobal class functions) --
// Collisions: method 1 ellipsoid to sphere, 2 ellipsoid to polygon, 3 ellipsoid to box;
// response 1 stop, 2 slide, 3 slide with the horizontal travel limited.

int Graphics3D(int width, int height, int depth, int mode, int rate);  // open the window
int AmbientLight(float red, float green, float blue);          // ambient light colour, 0..255 each
int AntiAlias(int samples);                                    // antialiasing passes, 0 off
int Wireframe(int enable);                                     // front faces as lines (0: filled)
int Collisions(int src_type, int dest_type, int method, int response);  // add a collision rule
int ClearCollisions();                                         // remove every collision rule
int UpdateWorld(float anim_speed);                             // collisions, then animation
int RenderWorld();                                             // draw through every visible camera
int ClearWorld(int entities, int brushes, int textures);       // free entities and/or textures

// -- Collision threads (TCollisionPass class functions) --
// UpdateWorld's collision pass sweeps the movers of a collision type on several threads when
// their order cannot matter: no mover of the type descends from another, and no destination of
// its rules is, or descends from, a mover of the type that moved. The results are the same as
// on one thread, bit for bit. Other types, and types with few movers, go in list order on the
// calling thread. 0 (the default) uses the hardware threads the process may run on (its CPU
// affinity, as `taskset` sets it, checked at every pass), at most 8, so one thread where there
// is one core or the build has no threads; 1 sweeps every mover on the calling thread; a
// larger count is used as given, up to 64. A negative count is refused with a debug-log line.
int CollisionThreads(int count);                               // threads for the collision pass

// -- Freed-entity checks (TGlobal class function) --
// While on, every command first checks that the entities it is given were not freed and ends
// the program with "<Command>: entity was freed" (exit status 1) instead of reading freed
// memory: a hash lookup per entity argument (bench/checked_commands.cpp). Off, the test costs a
// load and a branch. On from the start in a program compiled with STAY_ABOARD_CHECKED=1, which the CMake
// package defines in the program's Debug build (docs/conventions.md, "Checked builds").
int EntityChecks(int enable);                                  // returns the setting it replaces

// -- The render device's backend (TGlobal class function) --
// Chooses how the next Graphics3D draws: "fixed" (OpenGL's fixed-function pipeline, the
// desktop's default), "shader" (GLSL shaders on a 3.3 core context, else a 2.1 one; the web
// build's only choice), "shader:3.3" or "shader:2.1" (that context only). Both draw the same
// pictures (docs/device.md). Called after Graphics3D it takes effect at the next Graphics3D; an
// unknown name changes nothing, with a debug-log line. The window's debug log names the
// backend and the context made.
int GraphicsBackend(const std::string& name);                  // choose before Graphics3D

// -- Text and the 2D hand-over (TGlint2D class functions) --
int Text(int x, int y, const std::string& text);               // white text at window pixel (x, y)
int BeginFlat2D();                                             // hand OpenGL to the 2D drawing
int EndFlat2D();                                               // take OpenGL back for 3D

// ---------------------------------------------------------------------------------------------
// Entities
// ---------------------------------------------------------------------------------------------
// The method commands take the entity first. glob 0 means relative to the parent, anything
// else world space. Angles are degrees: pitch about x (positive raises the nose), yaw about y
// (positive turns left), roll about z.

// -- Position, rotation and scale (TEntity methods) --
int PositionEntity(TEntity* entity, float x, float y, float z, int glob);  // place at a position
int MoveEntity(TEntity* entity, float x, float y, float z);    // move along its own turned axes
int TranslateEntity(TEntity* entity, float x, float y, float z, int glob);  // move along world axes
int RotateEntity(TEntity* entity, float pitch, float yaw, float roll, int glob);  // set rotation
int TurnEntity(TEntity* entity, float pitch, float yaw, float roll, int glob);  // turn by angles
int PointEntity(TEntity* entity, TEntity* target, float roll); // face target's position
int ScaleEntity(TEntity* entity, float x, float y, float z, int glob);  // set the scale
float EntityX(TEntity* entity, int glob);                      // position x
float EntityY(TEntity* entity, int glob);                      // position y
float EntityZ(TEntity* entity, int glob);                      // position z
float EntityPitch(TEntity* entity, int glob);                  // pitch of the rotation
float EntityYaw(TEntity* entity, int glob);                    // yaw of the rotation
float EntityRoll(TEntity* entity, int glob);                   // roll of the rotation
float EntityScaleX(TEntity* entity, int glob);                 // scale along x
float EntityScaleY(TEntity* entity, int glob);                 // scale along y
float EntityScaleZ(TEntity* entity, int glob);                 // scale along z
float GetMatElement(TEntity* entity, int row, int col);        // cached world matrix element
float EntityDistance(TEntity* entity, TEntity* other);         // distance between world positions
float DeltaYaw(TEntity* entity, TEntity* target);              // yaw of the direction to target
float DeltaPitch(TEntity* entity, TEntity* target);            // pitch towards target (up is -90)

// -- Hierarchy, names and visibility (TEntity methods) --
TEntity* CopyEntity(TEntity* entity, TEntity* parent);         // copy with all its children
int FreeEntity(TEntity* entity);                               // free it and its children
int EntityParent(TEntity* entity, TEntity* parent, int glob);  // attach, re-attach or detach (none)
TEntity* GetParent(TEntity* entity);                           // the parent, or none
int CountChildren(TEntity* entity);                            // returns the number of children
TEntity* GetChild(TEntity* entity, int n);                     // n-th child from 1, or none
TEntity* FindChild(TEntity* entity, const std::string& name);  // descendant by exact name
int NameEntity(TEntity* entity, const std::string& name);      // set the name
std::string EntityName(TEntity* entity);                       // the name
std::string EntityClass(TEntity* entity);                      // "Pivot", "Mesh", "Camera" ...
int HideEntity(TEntity* entity);                               // hide it and its descendants
int ShowEntity(TEntity* entity);                               // show it again
int EntityOrder(TEntity* entity, int order);                   // list and draw order, highest first

// -- Appearance (TEntity methods, written into the entity's brush) --
// Effect bits: 1 full bright, 2 vertex colours, 4 flat shading, 8 no fog, 16 both sides
// drawn, 32 always blended. Bit 16 changes only the drawing: picks and collisions still meet a
// triangle from its front alone, unless EntityTwoSided (below) says both sides.

int EntityColor(TEntity* entity, float red, float green, float blue);  // colour, 0..255 each
int EntityAlpha(TEntity* entity, float alpha);                 // opacity, 0..1
int EntityShininess(TEntity* entity, float shine);             // specular level, 0..1
// fill texture slot 0..7
int EntityTexture(TEntity* entity, TTexture* texture, int frame, int index);
int EntityBlend(TEntity* entity, int blend);                   // 1 alpha, 2 multiply, 3 add
int EntityFX(TEntity* entity, int fx);                         // effect bits, listed above
int EntityAutoFade(TEntity* entity, float near_, float far_);  // fade out with distance
int PaintEntity(TEntity* entity, TBrush* brush);               // copy a brush's settings in

// -- Picking and collision properties (TEntity methods) --
int EntityPickMode(TEntity* entity, int mode, int obscurer);   // 0 off, 1 sphere, 2 polygons, 3 box
// Picks and collisions meet a mesh's triangles from their front only (the side from which its
// corners run clockwise); a line or mover coming from behind passes through. With enable 1
// they meet both sides of this mesh's triangles (a level whose faces point inwards, a thin
// wall, a leaf drawn with EntityFX 16); 0 goes back to fronts only. The mesh keeps a second
// triangle tree, of twice the triangles, while it is set.
int EntityTwoSided(TEntity* entity, int enable);               // 1: both sides pick and collide
int EntityRadius(TEntity* entity, float rx, float ry);         // collision ellipsoid radii
// collision box
int EntityBox(TEntity* entity, float x, float y, float z, float w, float h, float d);
int EntityType(TEntity* entity, int type, int recursive);      // collision type 1..99, 0 none
int GetEntityType(TEntity* entity);                            // returns the collision type
int MeshCullRadius(TEntity* entity, float radius);             // fixed radius for view culling
int ResetEntity(TEntity* entity);                              // clear collisions; sweep from here

// -- Collision results (TEntity methods) --
// Each collision record of the last UpdateWorld is numbered from 1; a number outside
// 1..CountCollisions reads 0 or none.

int CountCollisions(TEntity* entity);                          // returns the number of records
float CollisionX(TEntity* entity, int index);                  // contact point x, world space
float CollisionY(TEntity* entity, int index);                  // contact point y
float CollisionZ(TEntity* entity, int index);                  // contact point z
float CollisionNX(TEntity* entity, int index);                 // contact normal x
float CollisionNY(TEntity* entity, int index);                 // contact normal y
float CollisionNZ(TEntity* entity, int index);                 // contact normal z
float CollisionTime(TEntity* entity, int index);               // contact time along the sweep 0..1
TEntity* CollisionEntity(TEntity* entity, int index);          // the entity hit
TSurface* CollisionSurface(TEntity* entity, int index);        // the surface hit, or none
int CollisionTriangle(TEntity* entity, int index);             // returns the triangle hit
TEntity* EntityCollided(TEntity* entity, int type);            // touched entity of a type, or none

// -- Animation (TEntity methods) --
// An animated mesh has the sequences 0 .. CountAnimSeqs. Sequence 0 is its whole animation,
// frames 0 to its last; the others are parts of it: one per glTF animation, in file order and
// with the file's names; one per LoadAnimSeq, named after its file; those ExtractAnimSeq makes.
// Times are frames: a file that counts in seconds (glTF) has 60 frames a second, so with
// UpdateWorld(1) at 60 frames a second, speed 1 plays an animation as it was made (a key at
// 0.6 s, as the file's float holds it, is frame 36, and a clip ends on its last key's frame,
// rounded up when that lies between frames); B3D files count in frames. ExtractAnimSeq counts first and last from sequence seq's first frame (from
// frame 0 for sequence 0); a range reaching past the keys (frames 0 .. sequence 0's last) is
// refused with a log line. Animate modes: 0 stop, 1 loop, 2 ping-pong, 3 once; trans > 0
// blends into the sequence over that many frames.

int Animate(TEntity* entity, int mode, float speed, int seq, int trans);  // play a sequence
int SetAnimTime(TEntity* entity, float time, int seq);         // pose at a time, stop playing
// returns a new sequence's number, or 0 when refused
int ExtractAnimSeq(TEntity* entity, int first, int last, int seq);
int CountAnimSeqs(TEntity* entity);                            // returns the last sequence number
// returns the first sequence of that name, or -1 when none has it
int FindAnimSeq(TEntity* entity, const std::string& name);
std::string AnimSeqName(TEntity* entity, int seq);             // the name; "" for none
int AnimSeq(TEntity* entity);                                  // returns the current sequence
int AnimLength(TEntity* entity);                               // returns last minus first frame
float AnimTime(TEntity* entity);                               // time in the sequence
int Animating(TEntity* entity);  // returns 1 while playing or blending

// -- Recorded frames (TEntity methods) --
int RecordFrame(TEntity* entity, int index);                   // store the world transform
// store a frame's nine values
int SetAnimationFrame(TEntity* entity, int index, float x, float y, float z, float pitch,
                      float yaw, float roll, float sx, float sy, float sz);
int InsertFrame(TEntity* entity, int index);                   // duplicate a frame, shift the rest
int PlayFrame(TEntity* entity, int index);                     // jump to a frame (world space)
int TweenFrame(TEntity* entity, float frame);                  // pose between frames (parent space)

// -- Space conversion (TEntity class functions) --
// The result is read with TFormedX/Y/Z, which only these three commands change. A source or
// destination of none is world space.

int TFormPoint(float x, float y, float z, TEntity* source, TEntity* dest);  // a point
int TFormVector(float x, float y, float z, TEntity* source, TEntity* dest);  // a direction
int TFormNormal(float x, float y, float z, TEntity* source, TEntity* dest);  // a unit direction
float TFormedX();                                              // x of the last conversion
float TFormedY();                                              // y of the last conversion
float TFormedZ();                                              // z of the last conversion

// -- Pivots (TPivot class function) --
TPivot* CreatePivot(TEntity* parent);                          // entity with only a transform

// ---------------------------------------------------------------------------------------------
// Meshes
// ---------------------------------------------------------------------------------------------

// -- Making and loading meshes (TMesh class functions) --
// The loaders read B3D, 3DS, glTF 2.0 (.gltf, .glb) and Wavefront OBJ, chosen by the file's
// extension in any letter case (B3D for any other), and put under the parent given. A missing
// file gives a cube there and the log line "Cannot find model: <path>"; a malformed one throws
// TModelError naming the file.
TMesh* CreateMesh(TEntity* parent);                            // mesh with no surfaces
TMesh* CreateCube(TEntity* parent);                            // cube from -1 to 1 on each axis
TMesh* CreateSphere(int segments, TEntity* parent);            // unit sphere, 2..100 segments
TMesh* CreateCylinder(int segments, int solid, TEntity* parent);  // radius 1, y -1..1
TMesh* CreateCone(int segments, int solid, TEntity* parent);   // apex at y = 1, base at y = -1
TMesh* LoadMesh(const std::string& file, TEntity* parent);     // a model as one mesh
TMesh* LoadAnimMesh(const std::string& file, TEntity* parent); // a model with its node tree

// -- Editing meshes (TMesh methods) --
TSurface* CreateSurface(TMesh* mesh, TBrush* brush);           // new surface with brush's settings
int CountSurfaces(TMesh* mesh);                                // returns the number of surfaces
TSurface* GetSurface(TMesh* mesh, int index);                  // surface by number from 1, or none
TSurface* FindSurface(TMesh* mesh, TBrush* brush);             // first surface with that brush
TMesh* CopyMesh(TMesh* mesh, TEntity* parent);                 // new mesh with copied geometry
void AddMesh(TMesh* mesh, TMesh* target);                      // append surfaces to target
void PaintMesh(TMesh* mesh, TBrush* brush);                    // paint every surface with brush
void FlipMesh(TMesh* mesh);                                    // turn every face the other way
void FitMesh(TMesh* mesh, float x, float y, float z, float width, float height, float depth,
             int uniform);                                     // fit the vertices into a box
void ScaleMesh(TMesh* mesh, float x, float y, float z);        // scale the vertices
void RotateMesh(TMesh* mesh, float pitch, float yaw, float roll);  // rotate the vertices
void PositionMesh(TMesh* mesh, float x, float y, float z);     // move the vertices
int UpdateNormals(TMesh* mesh);                                // rebuild smooth vertex normals
float MeshWidth(TMesh* mesh);                                  // extent of the vertices along x
float MeshHeight(TMesh* mesh);                                 // extent along y
float MeshDepth(TMesh* mesh);                                  // extent along z

// ---------------------------------------------------------------------------------------------
// Surfaces
// ---------------------------------------------------------------------------------------------

// -- Vertices and triangles (TSurface methods) --
// Vertex and triangle numbers count from 0. Colours are 0..255, alpha 0..1; coord_set is 0 or 1.

// add a vertex; returns its number
int AddVertex(TSurface* surf, float x, float y, float z, float u, float v, float w);
int AddTriangle(TSurface* surf, int v0, int v1, int v2);       // add a triangle; returns the count
int CountVertices(TSurface* surf);                             // returns the number of vertices
int CountTriangles(TSurface* surf);                            // returns the number of triangles
int TriangleVertex(TSurface* surf, int tri, int corner);       // returns the vertex at corner 0..2
// empty vertices and/or triangles
int ClearSurface(TSurface* surf, int clear_verts, int clear_tris);
int PaintSurface(TSurface* surf, TBrush* brush);               // copy a brush's settings in
int VertexCoords(TSurface* surf, int vid, float x, float y, float z);  // set the position
int VertexNormal(TSurface* surf, int vid, float nx, float ny, float nz);  // set the normal
// set colour and alpha
int VertexColor(TSurface* surf, int vid, float r, float g, float b, float a);
// set texture coordinates
int VertexTexCoords(TSurface* surf, int vid, float u, float v, float w, int coord_set);
float VertexX(TSurface* surf, int vid);                        // position x
float VertexY(TSurface* surf, int vid);                        // position y
float VertexZ(TSurface* surf, int vid);                        // position z
float VertexNX(TSurface* surf, int vid);                       // normal x
float VertexNY(TSurface* surf, int vid);                       // normal y
float VertexNZ(TSurface* surf, int vid);                       // normal z
float VertexRed(TSurface* surf, int vid);                      // red, 0..255
float VertexGreen(TSurface* surf, int vid);                    // green, 0..255
float VertexBlue(TSurface* surf, int vid);                     // blue, 0..255
float VertexAlpha(TSurface* surf, int vid);                    // alpha, 0..1
float VertexU(TSurface* surf, int vid, int coord_set);         // texture u of a coordinate set
float VertexV(TSurface* surf, int vid, int coord_set);         // texture v of a coordinate set
float VertexW(TSurface* surf, int vid, int coord_set);         // always 0 (w is not kept)

// ---------------------------------------------------------------------------------------------
// Brushes
// ---------------------------------------------------------------------------------------------
// A brush is a material: colour, alpha, shininess, blend mode, effect bits and eight texture
// slots. Brushes handed out here are the program's until FreeBrush; entities and surfaces keep
// copies of their settings, not the brush itself.

// -- Making brushes (TBrush class functions) --
TBrush* CreateBrush(float red, float green, float blue);       // new brush of a colour, 0..255
// brush with an image in slot 0
TBrush* LoadBrush(const std::string& file, int flags, float u_scale, float v_scale);
TBrush* GetEntityBrush(TEntity* entity);                       // new copy of an entity's brush
TBrush* GetSurfaceBrush(TSurface* surf);                       // new copy of a surface's brush

// -- Brush settings (TBrush methods) --
int BrushColor(TBrush* brush, float red, float green, float blue);  // colour, 0..255 each
int BrushAlpha(TBrush* brush, float alpha);                    // opacity, 0..1
int BrushShininess(TBrush* brush, float shine);                // specular level, 0..1
int BrushBlend(TBrush* brush, int blend);                      // 1 alpha, 2 multiply, 3 add
int BrushFX(TBrush* brush, int fx);                            // effect bits, as for EntityFX
int BrushTexture(TBrush* brush, TTexture* texture, int frame, int index);  // fill texture slot 0..7
int FreeBrush(TBrush* brush);                                  // give the brush back; always 0

// ---------------------------------------------------------------------------------------------
// Textures
// ---------------------------------------------------------------------------------------------
// Textures need the window (Graphics3D). Flags: 1 colour, 2 alpha, 4 masked (black is
// transparent), 8 mipmapped, 16 clamp u, 32 clamp v, 64 sphere map, 128 cube map. Textures
// handed out here are the program's until FreeTexture.

// -- Making and finding textures (TTexture class functions) --
// blank texture to render into
TTexture* CreateTexture(int width, int height, int flags, int frames);
// image file, or "name[w,h,first,count]" strip
TTexture* LoadTexture(const std::string& file, int flags);
TTexture* LoadAnimTexture(const std::string& file, int flags, int frame_width, int frame_height,
                          int first_frame, int frame_count);   // frames cut from one image
TTexture* GetBrushTexture(TBrush* brush, int index);           // texture in a brush slot, or none
// add flags to files whose names match
int TextureFilter(const std::string& match_text, int flags);
int ClearTextureFilters();                                     // remove every filter

// -- Texture settings (TTexture methods) --
int TextureBlend(TTexture* texture, int blend);                // 0/1 replace, 2 multiply, 3 add ...
int TextureCoords(TTexture* texture, int coord_set);           // texture-coordinate set 0 or 1
int PositionTexture(TTexture* texture, float u, float v);      // offset of the image
int ScaleTexture(TTexture* texture, float u, float v);         // image size (2 = twice as large)
int RotateTexture(TTexture* texture, float angle);             // rotation of the image, degrees
int SetCubeMode(TTexture* texture, int mode);                  // 1 reflection, 2 normal map
int SetCubeFace(TTexture* texture, int face);                  // face BackBufferToTex fills, 0..5
// copy the window's top-left corner
int BackBufferToTex(TTexture* texture, int mipmap_no, int frame);
int TextureWidth(TTexture* texture);                           // returns a frame's width in pixels
int TextureHeight(TTexture* texture);                          // returns a frame's height in pixels
std::string TextureName(TTexture* texture);                    // absolute file name, or ""
void FreeTexture(TTexture* texture);                           // release it and its images

// ---------------------------------------------------------------------------------------------
// Sprites
// ---------------------------------------------------------------------------------------------

// -- Making sprites (TSprite class functions) --
TSprite* CreateSprite(TEntity* parent);                        // camera-facing square, -1..1
// sprite showing an image file
TSprite* LoadSprite(const std::string& file, int flags, TEntity* parent);

// -- Sprite settings (TSprite methods) --
int RotateSprite(TSprite* sprite, float angle);                // turn within its own plane, degrees
int ScaleSprite(TSprite* sprite, float x, float y);            // scale of the square
int HandleSprite(TSprite* sprite, float x, float y);           // point of the square at its place
int SpriteViewMode(TSprite* sprite, int mode);                 // 1 faces camera, 2 keeps its turn

// ---------------------------------------------------------------------------------------------
// Terrain
// ---------------------------------------------------------------------------------------------
// A terrain is a mesh entity made of a square grid of heights: it moves, turns, scales,
// parents, hides, takes colours, brushes, textures, alpha and fog, picks and collides as any
// mesh does. Grid point (x, z) lies at (x, height, z) in its own space, one unit apart, heights
// 0..1: scale it to fit the world (ScaleEntity(terrain, 4, 100, 4, 0): cells 4 units wide, hills
// up to 100 high). Grid sizes are 2^k + 1 points a side, 3 to 4097 (other sizes are rounded up,
// with a log line). Texture coordinates (both sets) run 0..1 across it, v = 0 at the far edge
// (the height map's top row); ScaleTexture(texture, 1 / 64.0f, 1 / 64.0f) repeats a detail
// texture 64 times. Picks (LinePick, CameraPick, EntityPick with EntityPickMode 2) and
// collisions (Collisions method 2) meet the full-detail surface, whatever is drawn;
// PickedTriangle and CollisionTriangle then name triangle 2 * (z * (size - 1) + x) + k (k 0 or
// 1) of cell (x, z), and PickedSurface and CollisionSurface none.

// -- Making terrains (TTerrain class functions) --
// A height map is any image LoadTexture reads (PNG, JPEG, BMP, TGA), one height a pixel, 0 to 1.
// A PNG of 16-bit samples (what terrain tools write) keeps all 65 536 levels: the height is the
// sample / 65535 of its grey, with or without alpha, or of the red channel of an RGB or RGBA
// file. Any other image gives the mean of red, green and blue, (r + g + b) / 765: 256 levels
// for a grey one. Alpha is never read. The image's left column is x = 0 and its bottom row
// z = 0; an image that is not 2^k + 1 pixels square is sampled (bilinearly) onto the next such
// grid. It meets the limits of any image file, and has at most 4097 x 4097 pixels' worth
// (16 785 409). A missing, malformed or oversize image gives none and the log line
// "LoadTerrain: no terrain from <file> (<why>)".
TTerrain* CreateTerrain(int grid_size, TEntity* parent);       // flat terrain, grid_size points a side
TTerrain* LoadTerrain(const std::string& file, TEntity* parent);  // terrain from a height map image

// -- Heights (TTerrain methods) --
// Grid points count from 0 to size - 1 along x and z. Heights are kept within 0..1; a grid point
// outside the terrain reads 0, and setting one is refused with a log line. TerrainY follows the
// terrain's own y axis, through its place, turn and scale; outside the grid the nearest edge's
// height holds.
int TerrainSize(TTerrain* terrain);                            // returns the grid points a side
float TerrainHeight(TTerrain* terrain, int grid_x, int grid_z);  // height at a grid point, 0..1
// set the height at a grid point
int SetTerrainHeight(TTerrain* terrain, int grid_x, int grid_z, float height);
// world y of the full-detail surface below or above a world point
float TerrainY(TTerrain* terrain, float x, float y, float z);

// -- Detail (TTerrain methods) --
// Each camera draws a terrain with detail of its own, chosen every frame (geomipmapping): the
// grid is cut into patches of 32 x 32 cells, each drawn with every 1st, 2nd, 4th ... 32nd point,
// the coarsest whose error, projected to the screen, stays within the pixel error (default 1);
// neighbouring patches join without cracks. With a triangle budget (0, the default, for none)
// the error allowed grows until the patches in view fit it. The last two commands report the
// terrain's last draw (of the last camera that drew it).
// the most error a camera may show, in pixels, and the most triangles it may draw
int TerrainDetail(TTerrain* terrain, float pixel_error, int triangle_budget);
int TerrainShading(TTerrain* terrain, int smooth);             // 1 smooth (default), 0 flat faces
int TerrainTriangles(TTerrain* terrain);                       // returns the triangles drawn last
float TerrainError(TTerrain* terrain);                         // largest error drawn last, pixels

// ---------------------------------------------------------------------------------------------
// Cameras
// ---------------------------------------------------------------------------------------------

// -- Making cameras (TCamera class function) --
TCamera* CreateCamera(TEntity* parent);                        // camera covering the whole window

// -- Camera settings (TCamera methods) --
// The camera settles its view when the world is rendered: CameraProject, EntityInView and
// CameraPick use the view of the last RenderWorld.

// window rectangle, y from the top
int CameraViewport(TCamera* camera, int x, int y, int width, int height);
// clear colour, 0..255 each
int CameraClsColor(TCamera* camera, float red, float green, float blue);
int CameraClsMode(TCamera* camera, int cls_color, int cls_zbuffer);  // 1 clears colour, depth
int CameraRange(TCamera* camera, float near_, float far_);     // near and far clipping distances
int CameraZoom(TCamera* camera, float zoom);                   // 1 = 90 degrees across
int CameraProjMode(TCamera* camera, int mode);                 // 1 perspective, 2 orthographic
int CameraFogMode(TCamera* camera, int mode);                  // 1 linear fog, 0 none
int CameraFogColor(TCamera* camera, float red, float green, float blue);  // fog colour, 0..255 each
int CameraFogRange(TCamera* camera, float near_, float far_);  // fog start and full distances
int CameraProject(TCamera* camera, float x, float y, float z); // window position of a world point
int EntityInView(TEntity* entity, TCamera* camera);  // returns 0 out of view, else depth in

// -- Projected point (TCamera class state) --
float ProjectedX();                                            // window x of the last CameraProject
float ProjectedY();                                            // window y, from the top
float ProjectedZ();                                            // depth, 0 near plane .. 1 far

// ---------------------------------------------------------------------------------------------
// Lights
// ---------------------------------------------------------------------------------------------

// -- Making lights (TLight class function) --
TLight* CreateLight(int light_type, TEntity* parent);          // 1 directional, 2 point, 3 spot

// -- Light settings (TLight methods) --
int LightColor(TLight* light, float red, float green, float blue);  // colour, 0..255 each
int LightRange(TLight* light, float range);                    // reach of a point or spot light
int LightConeAngles(TLight* light, float inner_ang, float outer_ang);  // spot cone, full angles

// ---------------------------------------------------------------------------------------------
// Picking
// ---------------------------------------------------------------------------------------------

// -- Picks and their result (TPick class functions) --
// Only entities given a pick mode (EntityPickMode) are hit. The Picked readers describe the
// nearest hit of the last pick.

// along a line from (x, y, z)
TEntity* LinePick(float x, float y, float z, float dx, float dy, float dz, float radius);
TEntity* EntityPick(TEntity* entity, float range);             // along the entity's own z axis
TEntity* CameraPick(TCamera* camera, float x, float y);        // through a window pixel
int EntityVisible(TEntity* source, TEntity* dest);             // returns 1 if nothing obscures it
TEntity* PickedEntity();                                       // entity hit, or none
float PickedX();                                               // point hit x, world space
float PickedY();                                               // point hit y
float PickedZ();                                               // point hit z
float PickedNX();                                              // surface normal x at the hit
float PickedNY();                                              // surface normal y
float PickedNZ();                                              // surface normal z
float PickedTime();                                            // how far along the line, 0..1
TSurface* PickedSurface();                                     // surface hit, or none
int PickedTriangle();                                          // returns the triangle hit

// ---------------------------------------------------------------------------------------------
// Vectors
// ---------------------------------------------------------------------------------------------

// -- Direction angles (TVector class functions) --
float VectorYaw(float x, float y, float z);  // yaw that turns forward towards (x, y, z)
float VectorPitch(float x, float y, float z);  // pitch of (x, y, z): -90 up, 90 down

// ---------------------------------------------------------------------------------------------
// Sound in the scene
// ---------------------------------------------------------------------------------------------
// Sounds are loaded and played with the platform's audio (platform/audio.h: LoadSound,
// PlaySound, channels). These commands place them in the scene: one entity listens (usually
// the camera), and a sound emitted from an entity follows it. Each UpdateWorld sets the
// volume from the distance, the pan from the direction (a sound on the listener's left is in
// the left ear) and the pitch from the Doppler effect of their speeds (343 units a second is
// the speed of sound). ClearWorld stops them.

// -- Listener and emitters (TSound3D class functions) --
// A sound d units from the listener plays at full volume up to d = distance, then at
// distance / (distance + rolloff x (d - distance)). doppler scales the pitch shift: 1 as in air,
// 0 none. Without a listener, emitted sounds play centred at their own volume.
// set the listener
int SoundListener(TEntity* listener, float distance, float rolloff, float doppler);
// returns the channel playing sound from the entity at volume and pitch (0: none)
int EmitSound(TEntity* entity, platform::Sound* sound, float volume, float pitch);

// ---------------------------------------------------------------------------------------------
// Debugging
// ---------------------------------------------------------------------------------------------

// -- Overlay and hardware report (TDebugOverlay class functions) --
// DebugOverlay draws, over the frame, a panel with the last frame's time and a graph of the
// frames before it (a bar past 1/60 s is red), the render device's counts of the last frame
// (draw calls, triangles, textures and buffers with their memory) and, for entity (or, when it
// is none, the shown mesh under the mouse pointer), its name, class, world position, rotation
// and scale, parent, bounds, pick and collision settings; the entity's bounds show in yellow.
// shapes adds, in the camera's view, the bounds of every shown mesh (1) and the collision
// ellipsoid of every entity with a collision type (2). The panel is in the default font, whatever
// SetFont chose, in the window's top right corner. Call it after RenderWorld, outside
// BeginFlat2D .. EndFlat2D. HardwareReport works before Graphics3D too (it then says so).
int DebugOverlay(TCamera* camera, TEntity* entity, int shapes);  // draw the inspection overlay
// returns the graphics driver, render device, window and sound output as lines of text
std::string HardwareReport();

// A program compiled with STAY_ABOARD_CHECKED defined (the CMake package defines it: 1 in the
// program's Debug build, else 0, or as the program's STAY_ABOARD_CHECKED option says) sets the
// freed-entity checks accordingly before main runs, whatever build of the engine it links.
#ifdef STAY_ABOARD_CHECKED
namespace engine_internal {
inline const int checks_chosen_by_build = (EntityChecks(STAY_ABOARD_CHECKED), 0);
}  // namespace engine_internal
#endif
