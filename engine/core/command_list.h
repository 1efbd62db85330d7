// The engine's procedural command set in one list: one macro per row of the command table, that
// is per target class and kind (class functions or methods), in the table's order, then the
// rows added since. ENGINE_COMMANDS_TABLE(X) expands X(name) once per command of the table (208
// in all), ENGINE_COMMANDS(X) once per command. engine/engine.h declares exactly these;
// tests/commands checks both, and the documentation generator checks its page against this
// list.
#pragma once

#define ENGINE_COMMANDS_WORLD(X)                                                                 \
  X(AmbientLight) X(AntiAlias) X(ClearCollisions) X(ClearWorld) X(Collisions) X(Graphics3D)      \
  X(RenderWorld) X(UpdateWorld) X(Wireframe)

#define ENGINE_COMMANDS_2D(X) X(Text) X(BeginFlat2D) X(EndFlat2D)

#define ENGINE_COMMANDS_ENTITY(X)                                                                \
  X(Animate) X(Animating) X(AnimLength) X(AnimSeq) X(AnimTime) X(CollisionEntity) X(CollisionNX) \
  X(CollisionNY) X(CollisionNZ) X(CollisionSurface) X(CollisionTime) X(CollisionTriangle)        \
  X(CollisionX) X(CollisionY) X(CollisionZ) X(CopyEntity) X(CountChildren) X(CountCollisions)    \
  X(DeltaPitch) X(DeltaYaw) X(EntityAlpha) X(EntityAutoFade) X(EntityBlend) X(EntityBox)         \
  X(EntityClass) X(EntityCollided) X(EntityColor) X(EntityDistance) X(EntityFX) X(EntityName)    \
  X(EntityOrder) X(EntityParent) X(EntityPickMode) X(EntityPitch) X(EntityRadius) X(EntityRoll)  \
  X(EntityScaleX) X(EntityScaleY) X(EntityScaleZ) X(EntityShininess) X(EntityTexture)            \
  X(EntityType) X(EntityX) X(EntityY) X(EntityYaw) X(EntityZ) X(ExtractAnimSeq) X(FindChild)     \
  X(FreeEntity) X(GetChild) X(GetEntityType) X(GetMatElement) X(GetParent) X(HideEntity)         \
  X(InsertFrame) X(MeshCullRadius) X(MoveEntity) X(NameEntity) X(PaintEntity) X(PlayFrame)       \
  X(PointEntity) X(PositionEntity) X(RecordFrame) X(ResetEntity) X(RotateEntity) X(ScaleEntity)  \
  X(SetAnimationFrame) X(SetAnimTime) X(ShowEntity) X(TranslateEntity) X(TurnEntity)             \
  X(TweenFrame)

#define ENGINE_COMMANDS_TFORM(X) \
  X(TFormPoint) X(TFormVector) X(TFormNormal) X(TFormedX) X(TFormedY) X(TFormedZ)

#define ENGINE_COMMANDS_PIVOT(X) X(CreatePivot)

#define ENGINE_COMMANDS_MESH_CREATE(X)                                                           \
  X(CreateMesh) X(CreateCube) X(CreateSphere) X(CreateCylinder) X(CreateCone) X(LoadMesh)        \
  X(LoadAnimMesh)

#define ENGINE_COMMANDS_MESH(X)                                                                  \
  X(AddMesh) X(CopyMesh) X(CountSurfaces) X(CreateSurface) X(FindSurface) X(FitMesh) X(FlipMesh) \
  X(GetSurface) X(MeshDepth) X(MeshHeight) X(MeshWidth) X(PaintMesh) X(PositionMesh)             \
  X(RotateMesh) X(ScaleMesh) X(UpdateNormals)

#define ENGINE_COMMANDS_SURFACE(X)                                                               \
  X(AddTriangle) X(AddVertex) X(ClearSurface) X(CountTriangles) X(CountVertices)                 \
  X(PaintSurface) X(TriangleVertex) X(VertexAlpha) X(VertexBlue) X(VertexColor) X(VertexCoords)  \
  X(VertexGreen) X(VertexNormal) X(VertexNX) X(VertexNY) X(VertexNZ) X(VertexRed)                \
  X(VertexTexCoords) X(VertexU) X(VertexV) X(VertexW) X(VertexX) X(VertexY) X(VertexZ)

#define ENGINE_COMMANDS_BRUSH_CREATE(X) \
  X(CreateBrush) X(LoadBrush) X(GetEntityBrush) X(GetSurfaceBrush)

#define ENGINE_COMMANDS_BRUSH(X)                                                                 \
  X(BrushAlpha) X(BrushBlend) X(BrushColor) X(BrushFX) X(BrushShininess) X(BrushTexture)         \
  X(FreeBrush)

#define ENGINE_COMMANDS_TEXTURE_CREATE(X)                                                        \
  X(CreateTexture) X(LoadTexture) X(LoadAnimTexture) X(GetBrushTexture) X(TextureFilter)         \
  X(ClearTextureFilters)

#define ENGINE_COMMANDS_TEXTURE(X)                                                               \
  X(BackBufferToTex) X(FreeTexture) X(PositionTexture) X(RotateTexture) X(ScaleTexture)          \
  X(SetCubeFace) X(SetCubeMode) X(TextureBlend) X(TextureCoords) X(TextureHeight) X(TextureName) \
  X(TextureWidth)

#define ENGINE_COMMANDS_SPRITE_CREATE(X) X(CreateSprite) X(LoadSprite)

#define ENGINE_COMMANDS_SPRITE(X) X(HandleSprite) X(RotateSprite) X(ScaleSprite) X(SpriteViewMode)

#define ENGINE_COMMANDS_CAMERA_CREATE(X) X(CreateCamera)

#define ENGINE_COMMANDS_CAMERA(X)                                                                \
  X(CameraClsColor) X(CameraClsMode) X(CameraFogColor) X(CameraFogMode) X(CameraFogRange)        \
  X(CameraProject) X(CameraProjMode) X(CameraRange) X(CameraViewport) X(CameraZoom)              \
  X(EntityInView)

#define ENGINE_COMMANDS_PROJECTED(X) X(ProjectedX) X(ProjectedY) X(ProjectedZ)

#define ENGINE_COMMANDS_LIGHT_CREATE(X) X(CreateLight)

#define ENGINE_COMMANDS_LIGHT(X) X(LightColor) X(LightConeAngles) X(LightRange)

#define ENGINE_COMMANDS_PICK(X)                                                                  \
  X(CameraPick) X(EntityPick) X(EntityVisible) X(LinePick) X(PickedEntity) X(PickedNX)           \
  X(PickedNY) X(PickedNZ) X(PickedSurface) X(PickedTime) X(PickedTriangle) X(PickedX)            \
  X(PickedY) X(PickedZ)

#define ENGINE_COMMANDS_VECTOR(X) X(VectorPitch) X(VectorYaw)

// Added beyond the table: sounds placed in the scene.
#define ENGINE_COMMANDS_SOUND(X) X(SoundListener) X(EmitSound)

// Added beyond the table: the collision pass's threads.
#define ENGINE_COMMANDS_COLLISION_THREADS(X) X(CollisionThreads)

// Added beyond the table: the freed-entity checks, switched at run time.
#define ENGINE_COMMANDS_CHECKS(X) X(EntityChecks)

// Added beyond the table: picks and collisions against both sides of a mesh's triangles.
#define ENGINE_COMMANDS_TWO_SIDED(X) X(EntityTwoSided)

// Added beyond the table: the render device's backend.
#define ENGINE_COMMANDS_BACKEND(X) X(GraphicsBackend)

// Added beyond the table: terrains.
#define ENGINE_COMMANDS_TERRAIN_CREATE(X) X(CreateTerrain) X(LoadTerrain)
#define ENGINE_COMMANDS_TERRAIN(X)                                                               \
  X(TerrainSize) X(TerrainHeight) X(SetTerrainHeight) X(TerrainY) X(TerrainDetail)               \
  X(TerrainShading) X(TerrainTriangles) X(TerrainError)

// Added beyond the table: a mesh's animation sequences counted, found by name and named.
#define ENGINE_COMMANDS_ANIM_SEQS(X) X(CountAnimSeqs) X(FindAnimSeq) X(AnimSeqName)

// Added beyond the table: the debug overlay and the hardware report.
#define ENGINE_COMMANDS_DEBUG(X) X(DebugOverlay) X(HardwareReport)

// The command table.
#define ENGINE_COMMANDS_TABLE(X)                                                                 \
  ENGINE_COMMANDS_WORLD(X) ENGINE_COMMANDS_2D(X) ENGINE_COMMANDS_ENTITY(X)                       \
  ENGINE_COMMANDS_TFORM(X) ENGINE_COMMANDS_PIVOT(X) ENGINE_COMMANDS_MESH_CREATE(X)               \
  ENGINE_COMMANDS_MESH(X) ENGINE_COMMANDS_SURFACE(X) ENGINE_COMMANDS_BRUSH_CREATE(X)             \
  ENGINE_COMMANDS_BRUSH(X) ENGINE_COMMANDS_TEXTURE_CREATE(X) ENGINE_COMMANDS_TEXTURE(X)          \
  ENGINE_COMMANDS_SPRITE_CREATE(X) ENGINE_COMMANDS_SPRITE(X) ENGINE_COMMANDS_CAMERA_CREATE(X)    \
  ENGINE_COMMANDS_CAMERA(X) ENGINE_COMMANDS_PROJECTED(X) ENGINE_COMMANDS_LIGHT_CREATE(X)         \
  ENGINE_COMMANDS_LIGHT(X) ENGINE_COMMANDS_PICK(X) ENGINE_COMMANDS_VECTOR(X)

// Every command: the table and what was added to it.
#define ENGINE_COMMANDS(X) \
  ENGINE_COMMANDS_TABLE(X) ENGINE_COMMANDS_SOUND(X) ENGINE_COMMANDS_COLLISION_THREADS(X) \
  ENGINE_COMMANDS_CHECKS(X) ENGINE_COMMANDS_TWO_SIDED(X) ENGINE_COMMANDS_BACKEND(X) \
  ENGINE_COMMANDS_TERRAIN_CREATE(X) ENGINE_COMMANDS_TERRAIN(X) \
  ENGINE_COMMANDS_ANIM_SEQS(X) ENGINE_COMMANDS_DEBUG(X)
