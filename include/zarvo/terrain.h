// Terrain grids by number: a flat width x depth rectangle of tilesX x tilesZ tiles lying on the
// ground (world X across, Z along the depth, heights up along Y), with a height and a normal at
// every grid point and a tile image (a cell of a texture atlas) on every tile. Edits of heights,
// normals and tile images show after RefreshTerrain. A new terrain is drawn as a wireframe until
// it gets a texture. Grid points run from (0, 0) to (tilesX, tilesZ), tiles from (0, 0) to
// (tilesX - 1, tilesZ - 1); tile images from 1 to across x down, row by row of the atlas.
// Errors: 7010 terrain number outside 1 to 22000000, 7013 terrain does not exist (7006 and 7008
// for the position queries), 7009 terrain exists, 7011 width or depth not above 0, 7012 tile
// counts not above 0, 7015 the grid could not be built, 7016 tile image outside the atlas, 7017
// point or tile outside the grid, 7801 vector does not exist, 501 / 502 image number out of range
// or image without texture.
#pragma once

namespace zarvo {

// Sizes are truncated to whole units. With the auto camera on, the current camera moves to
// look at the new terrain.
void CreateTerrain(int terrain, float width, float depth, int tilesX, int tilesZ);
void DestroyTerrain(int terrain);
int TerrainExists(int terrain);
// Textures the terrain with an image cut into across x down tile images (sizes rounded up to
// powers of two); every tile shows image 1 and the wireframe is switched off.
void SetTerrainTexture(int terrain, int image, int across, int down);
void SetTerrainPointHeight(int terrain, int x, int z, float height);
float GetTerrainPointHeight(int terrain, int x, int z);
// The normal is given in world space.
void SetTerrainPointNormal(int terrain, int x, int z, float nx, float ny, float nz);
void SetTerrainTileImage(int terrain, int x, int z, int tile);
void FlattenTerrain(int terrain, float height, int tile);
void RandomizeTerrainHeights(int terrain, int range);
void RefreshTerrain(int terrain);
void SetTerrainPosition(int terrain, float x, float y, float z);
void SetTerrainPositionFromVector(int terrain, int vector);
void StoreTerrainPositionInVector(int vector, int terrain);
float GetTerrainPositionX(int terrain);
float GetTerrainPositionY(int terrain);
float GetTerrainPositionZ(int terrain);
// The height of the drawn surface at (x, z) in the terrain's own coordinates (its position not
// subtracted), following the same diagonal each tile is split along.
float GetTerrainGroundHeight(int terrain, float x, float z);
int GetTerrainTileCount(int terrain);
int TerrainHasTexture(int terrain);
int GetTerrainWireframe(int terrain);
// Scrolls heights, normals and tile images by one row or column, wrapping around.
void ScrollTerrainForward(int terrain);
void ScrollTerrainBack(int terrain);
void ScrollTerrainLeft(int terrain);
void ScrollTerrainRight(int terrain);
void ShowTerrainWireframe(int terrain);
void HideTerrainWireframe(int terrain);
// Additive or multiplicative blending (modes 0 to 4), drawn after the other terrains.
void SetTerrainGhost(int terrain, int mode = 0);
void ClearTerrainGhost(int terrain);
void SetTerrainDrawLast(int terrain, int flag);
void SetTerrainRenderFlags(int terrain, int wireframe, int transparency, int cull, int filter, int lighting, int fog,
                           int ambient);
// mode 0 wrap, 1 mirror, 2 clamp, with the mip filter; other modes are ignored.
void SetTerrainTextureAddressing(int terrain, int mode, int mipFilter);
void SetTerrainTileInset(int terrain, float u, float v);

}  // namespace zarvo
