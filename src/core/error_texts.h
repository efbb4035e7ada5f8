// What each numbered runtime error means, one row per code, for programs that want to show it.
//
// Rows are sorted by code with no code repeated. Where several modules store the same code
// (image numbers checked by sprites, cameras, terrain and memory blocks; object codes reused by
// terrain), the one text covers every use.
#pragma once

#include "zarvo/errors.h"

namespace zarvo {

// Pairs one error code with its text for the user. RuntimeErrorText scans the table for a row
// whose code equals the int it is given and returns that row's text, or "" when no row matches.
// Each text is a string literal, so the returned pointer stays valid for the whole run.
// RaiseRuntimeError appends ": " and the text only when the text is non-empty. StartupFailure puts
// the text in front of " (runtime error N)".
struct ErrorText {
  ErrorCode code;
  const char* text;
};

// Being inline constexpr, every file that includes this header shares one table, which is built at
// compile time. The lookup is a plain linear scan, so it works whatever order the rows are in. It
// returns the first match, so a repeated code would hide every later row with that code. A code
// with no row still gets reported, but the printed line stops at "runtime error N" with no text.
// StartupFailure then begins with " (runtime error N)". For example, raising kSpriteNotFound
// inside a command prints "zarvo: <command>: runtime error <code>: Sprite: the sprite does not
// exist". Rows for the file-error codes checked by IsFileError also get the lookup detail appended
// after the text.
inline constexpr ErrorText kErrorTexts[] = {
    // Script arrays, used only by the memory-block commands that copy to and from arrays.
    {kArrayNotFound, "Memory block: the array does not exist or is empty"},

    // Text.
    {kTextOutOfMemory, "Text: a copy of the string could not be allocated"},

    // Files (also model and effect files).
    {kFileNotFound, "File: the file does not exist"},

    // 3D objects: saving.
    {kObjectFileExists, "3D object: the file to save to already exists"},

    // Script arrays, used only by the memory-block commands that copy to and from arrays.
    {kArrayNotFoundOrEmpty, "Memory block: the array does not exist or is empty"},

    // Display, cameras and bitmaps.
    {kCommandNotSupported, "Command: this command is not supported"},

    // Sprites.
    {kAnimatedSpriteNotMade, "Sprite: the animated sprite could not be made (the image sheet did not load)"},
    {kSpriteNumberIllegal, "Sprite: the sprite number is out of range"},
    {kSpriteNotFound, "Sprite: the sprite does not exist"},
    {kSpriteBackdropModeIllegal, "Sprite: the backdrop mode is out of range (0 to 2)"},
    {kSpriteTransparencyIllegal, "Sprite: the transparency flag must be 0 or 1"},
    {kSpriteScaleIllegal, "Sprite: the scale is out of range (0 to 250000 percent)"},
    {kSpriteSizeIllegal, "Sprite: the size is negative"},
    {kSpriteAlphaIllegal, "Sprite: the alpha value is above 255"},
    {kSpriteColourIllegal, "Sprite: a red, green or blue value is above 255"},
    {kSpriteDelayIllegal, "Sprite: the animation delay is out of range"},
    {kSpriteCornerIllegal, "Sprite: the corner index is above 3"},
    {kSpriteFramesAcrossIllegal, "Sprite: the number of frames across is out of range"},
    {kSpriteFramesDownIllegal, "Sprite: the number of frames down is out of range"},
    {kSpriteImageNumberIllegal, "Sprite: the image number is out of range"},
    {kSpriteAlreadyExists, "Sprite: the sprite already exists"},

    // Images.
    {kImageNotMade, "Image: the image could not be saved, grabbed or made"},
    {kImageNumberIllegal, "Image: the image number or animation frame is out of range, or the image has no texture"},
    {kImageNotFound, "Image: the image does not exist or has no texture"},
    {kImageGrabAreaIllegal, "Image: the grab rectangle is empty, reversed or reaches beyond the screen"},
    {kImageNotLoaded, "Image: the image file could not be loaded"},
    {kImageLockFailed, "Image: the image's texture could not be locked"},

    // Bitmaps.
    {kBitmapNumberIllegal, "Bitmap: the bitmap number is out of range or not allowed here"},
    {kBitmapNotFound, "Bitmap: the bitmap does not exist"},
    {kBitmapNotLoaded, "Bitmap: the bitmap file could not be loaded"},

    // Display.
    {kDisplaySizeIllegal, "Display: the width or height is below 1"},
    {kDisplayDepthIllegal, "Display: the colour depth is not valid"},
    {kDisplayWindowedFlagIllegal, "Display: the windowed flag must be 0 or 1"},
    {kDisplayNo16BitMode, "Display: no 16-bit display mode of that size or larger is available"},
    {kDisplayNo32BitMode, "Display: no 32-bit display mode of that size or larger is available"},
    {kDisplayVertexModeUnknown, "Display: the vertex processing mode is unknown"},
    {kDisplayLockableFlagIllegal, "Display: the lockable flag must be 0 or 1"},
    {kDisplayNoDirect3D, "Display: there is no Direct3D interface to set up the device with"},
    {kDisplayDeviceInvalidCall, "Display: the device could not be created (invalid call)"},
    {kDisplayDeviceNotAvailable, "Display: the device could not be created (not available)"},
    {kDisplayDeviceOutOfVideoMemory, "Display: the device could not be created (out of video memory)"},
    {kDisplay24BitUnsupported, "Display: a colour depth of 24 bits is not supported"},
    {kDisplayScreenshotNotSaved, "Display: the screenshot could not be saved (nothing presented yet, or the file cannot be written)"},

    // Sounds.
    {kSoundPositionIllegal, "Sound: the play position is out of range"},
    {kSoundNumberIllegal, "Sound: the sound number is out of range"},
    {kSoundNotLoaded, "Sound: the sound file could not be loaded"},
    {kSoundAlreadyExists, "Sound: the sound already exists"},
    {kSoundNotFound, "Sound: the sound does not exist"},
    {kSoundVolumeIllegal, "Sound: the volume is above 100"},
    {kSoundFrequencyIllegal, "Sound: the frequency is out of range (100 to 100000)"},
    {kSoundPanIllegal, "Sound: the pan is out of range (-10000 to 10000)"},
    {kSoundNotRecorded, "Sound: the sound was not recorded or its recording is gone, so it cannot be saved"},
    {kSoundCloneNotAdded, "Sound: the cloned sound could not be added"},

    // Music.
    {kMusicNumberIllegal, "Music: the music number is out of range"},
    {kMusicNotPlayable, "Music: the music file could not be played"},
    {kMusicAlreadyExists, "Music: the music already exists"},
    {kMusicNotFound, "Music: the music does not exist"},
    {kMusicSpeedIllegal, "Music: the speed is negative"},
    {kMusicTrackIllegal, "Music: the CD track number is out of range"},

    // Input.
    {kControlDeviceNotFound, "Input: no matching control device was found"},
    {kNoForceFeedbackDevice, "Input: there is no force-feedback control device"},
    {kForceMagnitudeIllegal, "Input: the force magnitude is out of range (0 to 100)"},
    {kForceDelayIllegal, "Input: the force delay is negative"},
    {kForceAngleIllegal, "Input: the force angle is out of range (0 to 360)"},

    // Memory blocks.
    {kMemblockNumberIllegal, "Memory block: the memory block number is out of range"},
    {kMemblockAlreadyExists, "Memory block: the memory block already exists"},
    {kMemblockNotFound, "Memory block: the memory block does not exist"},
    {kMemblockNotMade, "Memory block: the memory block could not be made"},
    {kMemblockPositionIllegal, "Memory block: the position or range is outside the memory block"},
    {kMemblockSizeIllegal, "Memory block: the size must be greater than 0"},
    {kMemblockByteIllegal, "Memory block: the byte value is above 255"},
    {kMemblockWordIllegal, "Memory block: the word value is above 65535"},

    // 3D objects and terrain.
    {kMeshNumberIllegal, "3D object: the mesh number is out of range"},
    {kMeshNotMade, "3D object: the mesh or object could not be made"},
    {kMeshNotFound, "3D object: the mesh does not exist or could not be loaded"},
    {kObjectNumberIllegal, "3D object: the object or terrain number is out of range"},
    {kObjectAlreadyExists, "3D object: the object already exists"},
    {kObjectNotFound, "3D object: the object or terrain does not exist"},
    {kTerrainAlreadyExists, "Terrain: the terrain already exists"},
    {kTerrainNumberIllegal, "Terrain: the terrain number is out of range"},
    {kTerrainSizeIllegal, "Terrain: the width and depth must be greater than 0"},
    {kTerrainTilesIllegal, "Terrain: the number of tiles across and down must be greater than 0"},
    {kTerrainNotFound, "Terrain: the terrain does not exist"},
    {kTerrainNotBuilt, "Terrain: the terrain could not be built"},
    {kTerrainTileImageIllegal, "Terrain: the tile image is out of range"},
    {kTerrainPointIllegal, "Terrain: the point or tile is outside the grid"},
    {kModelNotLoaded, "3D object: the model could not be loaded or has no frames"},
    {kFrameNumberIllegal, "3D object: the frame number is out of range or not allowed here"},
    {kFrameNotFound, "3D object: the frame does not exist or the frame operation failed"},
    {kFrameCountMismatch, "3D object: the expected frame count does not match the object"},
    {kFrameNotAdded, "3D object: the frame could not be added"},
    {kSphereMeshNotMade, "3D object: the sphere mesh could not be made"},
    {kObjectFileNameIllegal, "3D object: the file name must end in .zvm"},

    // Cameras.
    {kCameraNumberIllegal, "Camera: the camera number is out of range"},
    {kCameraAlreadyExists, "Camera: the camera already exists"},
    {kCameraNotFound, "Camera: the camera does not exist"},
    {kCameraZeroFixed, "Camera: camera 0 cannot be created or deleted"},

    // Lights.
    {kLightNumberIllegal, "Light: the light number is out of range"},
    {kLightAlreadyExists, "Light: the light already exists"},
    {kLightNotFound, "Light: the light does not exist"},
    {kLightZeroFixed, "Light: light 0 cannot be created or deleted"},

    // 3D objects: adding an animation from a file.
    {kAnimationFrameIllegal, "3D object: the object has no animation, or the target frame is beyond its end"},
    {kAnimationNotAdded, "3D object: the animation could not be added"},
    {kAnimationFrameBeforeEnd, "3D object: the target frame is before the end of the current animation"},

    // 3D objects: effects.
    {kEffectNotApplied, "3D object: the effect could not be applied to the object"},
    {kEffectNumberIllegal, "3D object: the effect number is out of range (1 to 65535)"},
    {kEffectNotFound, "3D object: the effect does not exist"},
    {kEffectAlreadyExists, "3D object: the effect already exists"},

    // Vectors and matrices.
    {kVectorNotFound, "Vector: the vector does not exist, holds another kind of item, or could not be made"},
    {kMatrixNotFound, "Matrix: the matrix does not exist or could not be made"},

    // Files.
    {kNoMoreFiles, "File: there are no more files to find"},
    {kFolderNotEntered, "File: the folder could not be made the current folder"},
    {kFileSlotInUse, "File: the file slot is already in use"},
    {kFileSlotNotOpen, "File: the file slot is not open"},
    {kFileBlockNotRead, "File: reading the memory block from the file failed or found nothing"},
    {kFileBlockNotWritten, "File: writing the memory block to the file failed"},
    {kFileSlotIllegal, "File: the file slot number is out of range (1 to 64)"},

    // 3D objects: start-up.
    {kObjectTablesNotMade, "3D object: the object tables could not be made at start-up"},
};

}  // namespace zarvo
