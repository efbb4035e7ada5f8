/// @file
/// Terrain grids by number: a flat width x depth rectangle of tilesX x tilesZ tiles lying on the
/// ground (world X across, Z along the depth, heights up along Y), with a height and a normal at
/// every grid point and a tile image (a cell of a texture atlas) on every tile. Edits of heights,
/// normals and tile images show after RefreshTerrain. A new terrain is drawn as a wireframe until
/// it gets a texture. Grid points run from (0, 0) to (tilesX, tilesZ), tiles from (0, 0) to
/// (tilesX - 1, tilesZ - 1); tile images from 1 to across x down, row by row of the atlas.
/// Errors: 7010 terrain number outside 1 to 22000000, 7013 terrain does not exist (7006 and 7008
/// for the position queries), 7009 terrain exists, 7011 width or depth not above 0, 7012 tile
/// counts not above 0, 7015 the grid could not be built, 7016 tile image outside the atlas, 7017
/// point or tile outside the grid, 7801 vector does not exist, 501 / 502 image number out of range
/// or image without texture.
#pragma once

// Public commands stay visible when the library hides everything else.
#pragma GCC visibility push(default)
namespace zarvo {

/// Makes terrain `terrain` (1 to 22,000,000), `width` x `depth` world units of `tilesX` x `tilesZ`
/// tiles, flat at height 0. Sizes are truncated to whole units. With the auto camera on, the
/// current camera moves to look at the new terrain. Errors: 7010, 7009, 7011, 7012, 7015.
void CreateTerrain(int terrain, float width, float depth, int tilesX, int tilesZ);
/// Deletes the terrain. Errors: 7010, 7013.
void DestroyTerrain(int terrain);
/// 1 when the terrain exists, else 0. Errors: 7010.
int TerrainExists(int terrain);
/// Textures the terrain with an image cut into across x down tile images (sizes rounded up to
/// powers of two); every tile shows image 1 and the wireframe is switched off. Errors: 7010, 7013,
/// 501, 502.
void SetTerrainTexture(int terrain, int image, int across, int down);
/// Sets the height of grid point (`x`, `z`). Errors: 7010, 7013, 7017.
void SetTerrainPointHeight(int terrain, int x, int z, float height);
/// The height of grid point (`x`, `z`). Errors: 7010, 7013, 7017.
float GetTerrainPointHeight(int terrain, int x, int z);
/// Sets the normal of grid point (`x`, `z`). The normal is given in world space. Errors: 7010,
/// 7013, 7017.
void SetTerrainPointNormal(int terrain, int x, int z, float nx, float ny, float nz);
/// Shows tile image `tile` (from 1, row by row of the atlas) on tile (`x`, `z`). Errors: 7010,
/// 7013, 7016, 7017.
void SetTerrainTileImage(int terrain, int x, int z, int tile);
/// Sets every grid point to `height` and every tile to tile image `tile`. Errors: 7010, 7013, 7016.
void FlattenTerrain(int terrain, float height, int tile);
/// Sets every grid point to a random height from 0 to `range`. Errors: 7010, 7013.
void RandomizeTerrainHeights(int terrain, int range);
/// Rebuilds the drawn surface from the edited heights, normals and tile images. Errors: 7010, 7013.
void RefreshTerrain(int terrain);
/// Places the terrain's corner at (`x`, `y`, `z`). Errors: 7010, 7013.
void SetTerrainPosition(int terrain, float x, float y, float z);
/// Places the terrain at the position held in 3D vector `vector`. Errors: 7010, 7013, 7801.
void SetTerrainPositionFromVector(int terrain, int vector);
/// Stores the terrain's position in 3D vector `vector`. Errors: 7010, 7013, 7801.
void StoreTerrainPositionInVector(int vector, int terrain);
/// The x of the terrain's position. Errors: 7006, 7008.
float GetTerrainPositionX(int terrain);
/// The y of the terrain's position. Errors: 7006, 7008.
float GetTerrainPositionY(int terrain);
/// The z of the terrain's position. Errors: 7006, 7008.
float GetTerrainPositionZ(int terrain);
/// The height of the drawn surface at (x, z) in the terrain's own coordinates (its position not
/// subtracted), following the same diagonal each tile is split along. Errors: 7010, 7013.
float GetTerrainGroundHeight(int terrain, float x, float z);
/// The number of tiles, tilesX x tilesZ. Errors: 7010, 7013.
int GetTerrainTileCount(int terrain);
/// 1 when the terrain has a texture, else 0. Errors: 7010, 7013.
int TerrainHasTexture(int terrain);
/// 1 while the terrain is drawn as a wireframe, else 0. Errors: 7010, 7013.
int GetTerrainWireframe(int terrain);
/// Scrolls by one row towards +z. Scrolls heights, normals and tile images by one row or column,
/// wrapping around. Errors: 7010, 7013.
void ScrollTerrainForward(int terrain);
/// Scrolls by one row towards -z. Errors: 7010, 7013.
void ScrollTerrainBack(int terrain);
/// Scrolls by one column towards -x. Errors: 7010, 7013.
void ScrollTerrainLeft(int terrain);
/// Scrolls by one column towards +x. Errors: 7010, 7013.
void ScrollTerrainRight(int terrain);
/// Draws the terrain as a wireframe. Errors: 7010, 7013.
void ShowTerrainWireframe(int terrain);
/// Draws the terrain's faces again. Errors: 7010, 7013.
void HideTerrainWireframe(int terrain);
/// Additive or multiplicative blending (modes 0 to 4), drawn after the other terrains. Errors:
/// 7010, 7013.
void SetTerrainGhost(int terrain, int mode = 0);
/// Draws the terrain opaque again. Errors: 7010, 7013.
void ClearTerrainGhost(int terrain);
/// 1 draws the terrain after the others. Errors: 7010, 7013.
void SetTerrainDrawLast(int terrain, int flag);
/// Sets the terrain's drawing switches at once, each 0 or 1. Errors: 7010, 7013.
void SetTerrainRenderFlags(int terrain, int wireframe, int transparency, int cull, int filter, int lighting, int fog,
                           int ambient);
/// mode 0 wrap, 1 mirror, 2 clamp, with the mip filter; other modes are ignored. Errors: 7010,
/// 7013.
void SetTerrainTextureAddressing(int terrain, int mode, int mipFilter);
/// Shrinks each tile's texture cell by `u` and `v` (in texture coordinates) so that neighbouring
/// cells do not bleed in. Errors: 7010, 7013.
void SetTerrainTileInset(int terrain, float u, float v);

}  // namespace zarvo
#pragma GCC visibility pop
