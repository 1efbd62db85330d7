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
#pragma once

#include <string>

#include "engine/core/entity.h"
#include "engine/core/math.h"
#include "engine/core/world.h"
#include "engine/mesh/brush.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/sprite.h"
#include "engine/mesh/surface.h"
#include "engine/mesh/texture.h"
#include "engine/model/animation.h"
#include "engine/model/b3d.h"
#include "engine/model/bone.h"
#include "engine/model/loader_3ds.h"
#include "engine/collision/coltree.h"
#include "engine/collision/pick.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/scene_graph.h"

// ---------------------------------------------------------------------------------------------
// World and frame (TGlobal, TGlint2D)
// ---------------------------------------------------------------------------------------------
int AmbientLight(float red, float green, float blue);          // ambient colour, 0..255
int AntiAlias(int samples);                                    // accumulation-buffer passes, 0 off
int ClearCollisions();                                         // remove every collision rule
int ClearWorld(int entities, int brushes, int textures);       // free entities and/or textures
int Collisions(int src_type, int dest_type, int method, int response);  // add or change a rule
int Graphics3D(int width, int height, int depth, int mode, int rate);   // open the window
int RenderWorld();                                             // draw through every camera
int UpdateWorld(float anim_speed);                             // collisions, then animation
int Wireframe(int enable);                                     // front faces as lines
int Text(int x, int y, const std::string& text);               // bitmap text over the 3D view
int BeginFlat2D();                                             // hand OpenGL to 2D drawing
int EndFlat2D();                                               // take it back for 3D

// ---------------------------------------------------------------------------------------------
// Entities (TEntity methods; receiver first)
// ---------------------------------------------------------------------------------------------
int Animate(TEntity* entity, int mode, float speed, int seq, int trans);  // start animating
int Animating(TEntity* entity);                                // 1 while animating
int AnimLength(TEntity* entity);                               // frames in the current sequence
int AnimSeq(TEntity* entity);                                  // current sequence
float AnimTime(TEntity* entity);                               // time within the sequence
TEntity* CollisionEntity(TEntity* entity, int index);          // entity of record index (1-based)
float CollisionNX(TEntity* entity, int index);                 // normal x of record index
float CollisionNY(TEntity* entity, int index);                 // normal y
float CollisionNZ(TEntity* entity, int index);                 // normal z
TSurface* CollisionSurface(TEntity* entity, int index);        // surface hit
float CollisionTime(TEntity* entity, int index);               // time along the sweep
int CollisionTriangle(TEntity* entity, int index);             // triangle hit
float CollisionX(TEntity* entity, int index);                  // contact point x
float CollisionY(TEntity* entity, int index);                  // contact point y
float CollisionZ(TEntity* entity, int index);                  // contact point z
TEntity* CopyEntity(TEntity* entity, TEntity* parent);         // copy with children
int CountChildren(TEntity* entity);                            // direct children
int CountCollisions(TEntity* entity);                          // records of the last pass
float DeltaPitch(TEntity* entity, TEntity* target);            // pitch towards target
float DeltaYaw(TEntity* entity, TEntity* target);              // yaw towards target
int EntityAlpha(TEntity* entity, float alpha);                 // brush alpha 0..1
int EntityAutoFade(TEntity* entity, float near_, float far_);  // fade out between distances
int EntityBlend(TEntity* entity, int blend);                   // 1 alpha, 2 multiply, 3 add
int EntityBox(TEntity* entity, float x, float y, float z, float w, float h, float d);  // pick/collision box
std::string EntityClass(TEntity* entity);                      // "Pivot", "Mesh", "Camera" ...
TEntity* EntityCollided(TEntity* entity, int type);            // entity of type it touched
int EntityColor(TEntity* entity, float red, float green, float blue);  // brush colour 0..255
float EntityDistance(TEntity* entity, TEntity* other);         // distance between positions
int EntityFX(TEntity* entity, int fx);                         // effect bits
std::string EntityName(TEntity* entity);                       // name given by NameEntity
int EntityOrder(TEntity* entity, int order);                   // draw order
int EntityParent(TEntity* entity, TEntity* parent, int glob);  // attach, re-attach or detach
int EntityPickMode(TEntity* entity, int mode, int obscurer);   // 0 none, 1 sphere, 2 polygon, 3 box
float EntityPitch(TEntity* entity, int glob);                  // pitch, local or global
int EntityRadius(TEntity* entity, float rx, float ry);         // collision ellipsoid radii
float EntityRoll(TEntity* entity, int glob);                   // roll
float EntityScaleX(TEntity* entity, int glob);                 // scale along x
float EntityScaleY(TEntity* entity, int glob);                 // scale along y
float EntityScaleZ(TEntity* entity, int glob);                 // scale along z
int EntityShininess(TEntity* entity, float shine);             // specular level 0..1
int EntityTexture(TEntity* entity, TTexture* texture, int frame, int index);  // texture a slot
int EntityType(TEntity* entity, int type, int recursive);      // collision type 0..99
float EntityX(TEntity* entity, int glob);                      // position x
float EntityY(TEntity* entity, int glob);                      // position y
float EntityYaw(TEntity* entity, int glob);                    // yaw
float EntityZ(TEntity* entity, int glob);                      // position z
int ExtractAnimSeq(TEntity* entity, int first, int last, int seq);  // new sequence from frames
TEntity* FindChild(TEntity* entity, const std::string& name);  // descendant by name
int FreeEntity(TEntity* entity);                               // free with its children
TEntity* GetChild(TEntity* entity, int n);                     // n-th child, from 1
int GetEntityType(TEntity* entity);                            // collision type
float GetMatElement(TEntity* entity, int row, int col);        // cached global matrix element
TEntity* GetParent(TEntity* entity);                           // parent or none
int HideEntity(TEntity* entity);                               // hide with descendants
int InsertFrame(TEntity* entity, int index);                   // duplicate a recorded frame
int MeshCullRadius(TEntity* entity, float radius);             // fixed culling radius
int MoveEntity(TEntity* entity, float x, float y, float z);    // move along own axes
int NameEntity(TEntity* entity, const std::string& name);      // set the name
int PaintEntity(TEntity* entity, TBrush* brush);               // copy a brush into the entity's
int PlayFrame(TEntity* entity, int index);                     // jump to a recorded frame
int PointEntity(TEntity* entity, TEntity* target, float roll); // face another entity
int PositionEntity(TEntity* entity, float x, float y, float z, int glob);  // set position
int RecordFrame(TEntity* entity, int index);                   // record the world transform
int ResetEntity(TEntity* entity);                              // forget collisions and motion
int RotateEntity(TEntity* entity, float pitch, float yaw, float roll, int glob);  // set rotation
int ScaleEntity(TEntity* entity, float x, float y, float z, int glob);  // set scale
int SetAnimationFrame(TEntity* entity, int index, float x, float y, float z, float pitch,
                      float yaw, float roll, float sx, float sy, float sz);  // store a frame
int SetAnimTime(TEntity* entity, float time, int seq);         // pose at a time, stop
int ShowEntity(TEntity* entity);                               // show again
int TranslateEntity(TEntity* entity, float x, float y, float z, int glob);  // move along world axes
int TurnEntity(TEntity* entity, float pitch, float yaw, float roll, int glob);  // turn by angles
int TweenFrame(TEntity* entity, float frame);                  // pose between recorded frames

// Space conversion (TEntity class functions); results read with TFormedX/Y/Z.
int TFormPoint(float x, float y, float z, TEntity* source, TEntity* dest);
int TFormVector(float x, float y, float z, TEntity* source, TEntity* dest);
int TFormNormal(float x, float y, float z, TEntity* source, TEntity* dest);
float TFormedX();
float TFormedY();
float TFormedZ();

TPivot* CreatePivot(TEntity* parent);                          // invisible transform node

// ---------------------------------------------------------------------------------------------
// Meshes (TMesh)
// ---------------------------------------------------------------------------------------------
TMesh* CreateMesh(TEntity* parent);                            // empty mesh
TMesh* CreateCube(TEntity* parent);                            // 2 x 2 x 2 cube
TMesh* CreateSphere(int segments, TEntity* parent);            // unit sphere, 2..100 segments
TMesh* CreateCylinder(int segments, int solid, TEntity* parent);  // radius 1, height 2
TMesh* CreateCone(int segments, int solid, TEntity* parent);   // apex at y = 1
TMesh* LoadMesh(const std::string& file, TEntity* parent);     // B3D or 3DS, collapsed
TMesh* LoadAnimMesh(const std::string& file, TEntity* parent); // B3D or 3DS, with hierarchy
void AddMesh(TMesh* mesh, TMesh* target);                      // append surfaces, merge by brush
TMesh* CopyMesh(TMesh* mesh, TEntity* parent);                 // copy with its own geometry
int CountSurfaces(TMesh* mesh);                                // number of surfaces
TSurface* CreateSurface(TMesh* mesh, TBrush* brush);           // new surface
TSurface* FindSurface(TMesh* mesh, TBrush* brush);             // first surface with that brush
void FitMesh(TMesh* mesh, float x, float y, float z, float width, float height, float depth,
             int uniform);                                     // fit vertices into a box
void FlipMesh(TMesh* mesh);                                    // reverse faces
TSurface* GetSurface(TMesh* mesh, int index);                  // surface by number, from 1
float MeshDepth(TMesh* mesh);                                  // extent along z
float MeshHeight(TMesh* mesh);                                 // extent along y
float MeshWidth(TMesh* mesh);                                  // extent along x
void PaintMesh(TMesh* mesh, TBrush* brush);                    // paint every surface
void PositionMesh(TMesh* mesh, float x, float y, float z);     // move the vertices
void RotateMesh(TMesh* mesh, float pitch, float yaw, float roll);  // rotate the vertices
void ScaleMesh(TMesh* mesh, float x, float y, float z);        // scale the vertices
int UpdateNormals(TMesh* mesh);                                // smooth normals

// ---------------------------------------------------------------------------------------------
// Surfaces (TSurface)
// ---------------------------------------------------------------------------------------------
int AddTriangle(TSurface* surf, int v0, int v1, int v2);       // returns the triangle count
int AddVertex(TSurface* surf, float x, float y, float z, float u, float v, float w);  // returns its index
int ClearSurface(TSurface* surf, int clear_verts, int clear_tris);  // empty vertices / triangles
int CountTriangles(TSurface* surf);                            // triangles
int CountVertices(TSurface* surf);                             // vertices
int PaintSurface(TSurface* surf, TBrush* brush);               // copy a brush into the surface's
int TriangleVertex(TSurface* surf, int tri, int corner);       // vertex of a corner
float VertexAlpha(TSurface* surf, int vid);                    // vertex alpha 0..1
float VertexBlue(TSurface* surf, int vid);                     // vertex blue 0..255
int VertexColor(TSurface* surf, int vid, float r, float g, float b, float a);  // set colour
int VertexCoords(TSurface* surf, int vid, float x, float y, float z);  // set position
float VertexGreen(TSurface* surf, int vid);                    // vertex green 0..255
int VertexNormal(TSurface* surf, int vid, float nx, float ny, float nz);  // set normal
float VertexNX(TSurface* surf, int vid);                       // normal x
float VertexNY(TSurface* surf, int vid);                       // normal y
float VertexNZ(TSurface* surf, int vid);                       // normal z
float VertexRed(TSurface* surf, int vid);                      // vertex red 0..255
int VertexTexCoords(TSurface* surf, int vid, float u, float v, float w, int coord_set);  // set UV
float VertexU(TSurface* surf, int vid, int coord_set);         // texture u
float VertexV(TSurface* surf, int vid, int coord_set);         // texture v
float VertexW(TSurface* surf, int vid, int coord_set);         // always 0
float VertexX(TSurface* surf, int vid);                        // position x
float VertexY(TSurface* surf, int vid);                        // position y
float VertexZ(TSurface* surf, int vid);                        // position z

// ---------------------------------------------------------------------------------------------
// Brushes (TBrush)
// ---------------------------------------------------------------------------------------------
TBrush* CreateBrush(float red, float green, float blue);       // new brush, colour 0..255
TBrush* LoadBrush(const std::string& file, int flags, float u_scale, float v_scale);  // textured brush
TBrush* GetEntityBrush(TEntity* entity);                       // copy of an entity's brush
TBrush* GetSurfaceBrush(TSurface* surf);                       // copy of a surface's brush
int BrushAlpha(TBrush* brush, float alpha);                    // alpha 0..1
int BrushBlend(TBrush* brush, int blend);                      // blend mode
int BrushColor(TBrush* brush, float red, float green, float blue);  // colour 0..255
int BrushFX(TBrush* brush, int fx);                            // effect bits
int BrushShininess(TBrush* brush, float shine);                // specular level
int BrushTexture(TBrush* brush, TTexture* texture, int frame, int index);  // texture a slot
int FreeBrush(TBrush* brush);                                  // the program is done with it

// ---------------------------------------------------------------------------------------------
// Textures (TTexture)
// ---------------------------------------------------------------------------------------------
TTexture* CreateTexture(int width, int height, int flags, int frames);  // empty texture
TTexture* LoadTexture(const std::string& file, int flags);     // image file, or "[w,h,first,count]" strip
TTexture* LoadAnimTexture(const std::string& file, int flags, int frame_width, int frame_height,
                          int first_frame, int frame_count);   // strip of frames
TTexture* GetBrushTexture(TBrush* brush, int index);           // texture of a brush slot
int TextureFilter(const std::string& match_text, int flags);   // add flags to matching files
int ClearTextureFilters();                                     // remove every filter
int BackBufferToTex(TTexture* texture, int mipmap_no, int frame);  // copy the window's top left
void FreeTexture(TTexture* texture);                           // release image and names
int PositionTexture(TTexture* texture, float u, float v);      // texture-matrix offset
int RotateTexture(TTexture* texture, float angle);             // texture-matrix rotation
int ScaleTexture(TTexture* texture, float u, float v);         // texture-matrix scale
int SetCubeFace(TTexture* texture, int face);                  // face BackBufferToTex writes
int SetCubeMode(TTexture* texture, int mode);                  // 1 reflection, 2 normal map
int TextureBlend(TTexture* texture, int blend);                // texture environment
int TextureCoords(TTexture* texture, int coord_set);           // coordinate set 0 or 1
int TextureHeight(TTexture* texture);                          // frame height
std::string TextureName(TTexture* texture);                    // absolute file name
int TextureWidth(TTexture* texture);                           // frame width

// ---------------------------------------------------------------------------------------------
// Sprites (TSprite)
// ---------------------------------------------------------------------------------------------
TSprite* CreateSprite(TEntity* parent);                        // camera-facing square
TSprite* LoadSprite(const std::string& file, int flags, TEntity* parent);  // textured sprite
int HandleSprite(TSprite* sprite, float x, float y);           // point at the position
int RotateSprite(TSprite* sprite, float angle);                // turn in the view plane
int ScaleSprite(TSprite* sprite, float x, float y);            // size of the square
int SpriteViewMode(TSprite* sprite, int mode);                 // 1 faces camera, 2 free

// ---------------------------------------------------------------------------------------------
// Cameras (TCamera)
// ---------------------------------------------------------------------------------------------
TCamera* CreateCamera(TEntity* parent);                        // full-window camera
int CameraClsColor(TCamera* camera, float red, float green, float blue);  // clear colour
int CameraClsMode(TCamera* camera, int cls_color, int cls_zbuffer);  // what to clear
int CameraFogColor(TCamera* camera, float red, float green, float blue);  // fog colour
int CameraFogMode(TCamera* camera, int mode);                  // 1 linear fog, 0 off
int CameraFogRange(TCamera* camera, float near_, float far_);  // fog start and end
int CameraProject(TCamera* camera, float x, float y, float z); // world point to viewport pixels
int CameraProjMode(TCamera* camera, int mode);                 // 1 perspective, 2 orthographic
int CameraRange(TCamera* camera, float near_, float far_);     // clipping distances
int CameraViewport(TCamera* camera, int x, int y, int width, int height);  // rectangle, y from top
int CameraZoom(TCamera* camera, float zoom);                   // 1 = 90 degrees across
int EntityInView(TEntity* entity, TCamera* camera);            // in the camera's frustum
float ProjectedX();                                            // last CameraProject, x
float ProjectedY();                                            // y, downwards
float ProjectedZ();                                            // depth 0..1

// ---------------------------------------------------------------------------------------------
// Lights (TLight)
// ---------------------------------------------------------------------------------------------
TLight* CreateLight(int light_type, TEntity* parent);          // 1 directional, 2 point, 3 spot
int LightColor(TLight* light, float red, float green, float blue);  // colour 0..255
int LightConeAngles(TLight* light, float inner_ang, float outer_ang);  // spot cone, degrees
int LightRange(TLight* light, float range);                    // point and spot range

// ---------------------------------------------------------------------------------------------
// Picking (TPick)
// ---------------------------------------------------------------------------------------------
TEntity* CameraPick(TCamera* camera, float x, float y);        // pick through a window pixel
TEntity* EntityPick(TEntity* entity, float range);             // pick along the entity's z axis
int EntityVisible(TEntity* source, TEntity* dest);             // nothing pickable in between
TEntity* LinePick(float x, float y, float z, float dx, float dy, float dz, float radius);  // pick along a line
TEntity* PickedEntity();                                       // entity of the last pick
float PickedNX();                                              // normal x
float PickedNY();                                              // normal y
float PickedNZ();                                              // normal z
TSurface* PickedSurface();                                     // surface hit
float PickedTime();                                            // time along the line 0..1
int PickedTriangle();                                          // triangle hit
float PickedX();                                               // point x
float PickedY();                                               // point y
float PickedZ();                                               // point z

// ---------------------------------------------------------------------------------------------
// Vectors (TVector)
// ---------------------------------------------------------------------------------------------
float VectorPitch(float x, float y, float z);                  // pitch of a direction
float VectorYaw(float x, float y, float z);                    // yaw of a direction
