// How a terrain's patches are cut into triangles at each level of detail (geomipmapping, after
// de Boer, "Fast Terrain Rendering Using Geometrical MipMapping", 2000). Internal to the engine.
//
// A patch is a square of n x n cells of one level (a level-L cell spans 2^L grid cells), with
// (n + 1) x (n + 1) vertices numbered i + j (n + 1) (i along x, j along z). Each cell is cut on
// the diagonal its corners' parity chooses, as the grid's own cells are (colcore.h), so level 0
// is the full-detail surface that picks and collisions meet.
//
// Stitching: where the neighbour across an edge is one level coarser, the vertices of odd
// number along that edge are left out. With the alternating diagonals, each such vertex joins
// just two triangles, which meet on the line to its one inner neighbour; they become one
// triangle over the coarser neighbour's edge. Both sides of the edge then have exactly the same
// vertices, so no crack can open between them. Neighbours never differ by more than one level.
#pragma once

#include <cstdint>
#include <vector>

// Edges of a patch, as bits of a stitch mask: the edge at j = 0 (towards -z), at i = n (+x), at
// j = n (+z) and at i = 0 (-x).
enum PatchEdge { kEdgeSouth = 1, kEdgeEast = 2, kEdgeNorth = 4, kEdgeWest = 8 };
constexpr int kStitchMasks = 16;

// The triangles of a patch of n x n cells (n a power of two) with the edges in `stitched`
// joined to a coarser neighbour (ignored when n is 1): three vertex numbers each, wound as the
// grid's triangles are (facing +y in the engine's space).
std::vector<std::uint16_t> PatchTriangles(int n, int stitched);
