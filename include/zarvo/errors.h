/// @file
/// The numbered runtime errors.
///
/// Commands never return error codes: a failing command stores its code, which a program reads
/// with GetLastErrorCode() and compares against these names:
///
///     zarvo::PlaceSprite(7, 0, 0, 99);
///     if (zarvo::GetLastErrorCode() == zarvo::kImageNotFound) ...
///
/// Each module owns a block of numbers. A code keeps its number for good: programs and their
/// tests compare against the numbers too. Every code here has a text (RuntimeErrorText).
#pragma once

// Public commands stay visible when the library hides everything else.
#pragma GCC visibility push(default)
namespace zarvo {

/// Every runtime error code by name.

enum ErrorCode : int {
  kNoError = 0,

  // ---- script arrays (used only by memory-block copies to and from arrays) ----------------
  kArrayNotFound = 53,
  kArrayNotFoundOrEmpty = 109,

  // ---- text --------------------------------------------------------------------------------
  kTextOutOfMemory = 101,

  // ---- files (also model and effect files) -------------------------------------------------
  kFileNotFound = 105,

  // ---- commands this platform does not offer (display, cameras, bitmaps) --------------------
  kCommandNotSupported = 116,

  // ---- sprites -------------------------------------------------------------------------------
  kAnimatedSpriteNotMade = 300,
  kSpriteNumberIllegal = 301,
  kSpriteNotFound = 302,
  kSpriteBackdropModeIllegal = 303,
  kSpriteTransparencyIllegal = 304,
  kSpriteScaleIllegal = 311,
  kSpriteSizeIllegal = 312,
  kSpriteAlphaIllegal = 314,
  kSpriteColourIllegal = 315,
  kSpriteDelayIllegal = 316,
  kSpriteCornerIllegal = 317,
  kSpriteFramesAcrossIllegal = 318,
  kSpriteFramesDownIllegal = 319,
  kSpriteImageNumberIllegal = 320,
  kSpriteAlreadyExists = 321,

  // ---- images --------------------------------------------------------------------------------
  kImageNotMade = 500,
  kImageNumberIllegal = 501,
  kImageNotFound = 502,
  kImageGrabAreaIllegal = 504,
  kImageNotLoaded = 506,
  kImageLockFailed = 507,

  // ---- bitmaps -------------------------------------------------------------------------------
  kBitmapNumberIllegal = 1001,
  kBitmapNotFound = 1002,
  kBitmapNotLoaded = 1003,

  // ---- display -------------------------------------------------------------------------------
  kDisplaySizeIllegal = 1501,
  kDisplayDepthIllegal = 1502,
  kDisplayWindowedFlagIllegal = 1503,
  kDisplayNo16BitMode = 1505,
  kDisplayNo32BitMode = 1507,
  kDisplayVertexModeUnknown = 1508,
  kDisplayLockableFlagIllegal = 1509,
  kDisplayNoDirect3D = 1510,
  kDisplayDeviceInvalidCall = 1511,
  kDisplayDeviceNotAvailable = 1512,
  kDisplayDeviceOutOfVideoMemory = 1513,
  kDisplay24BitUnsupported = 1514,
  kDisplayScreenshotNotSaved = 1515,

  // ---- sounds --------------------------------------------------------------------------------
  kSoundPositionIllegal = 3000,
  kSoundNumberIllegal = 3001,
  kSoundNotLoaded = 3002,
  kSoundAlreadyExists = 3003,
  kSoundNotFound = 3004,
  kSoundVolumeIllegal = 3005,
  kSoundFrequencyIllegal = 3006,
  kSoundPanIllegal = 3007,
  kSoundNotRecorded = 3008,
  kSoundCloneNotAdded = 3021,

  // ---- music ---------------------------------------------------------------------------------
  kMusicNumberIllegal = 3501,
  kMusicNotPlayable = 3502,
  kMusicAlreadyExists = 3503,
  kMusicNotFound = 3504,
  kMusicSpeedIllegal = 3506,
  kMusicTrackIllegal = 3508,

  // ---- input ---------------------------------------------------------------------------------
  kControlDeviceNotFound = 4001,
  kNoForceFeedbackDevice = 4101,
  kForceMagnitudeIllegal = 4102,
  kForceDelayIllegal = 4103,
  kForceAngleIllegal = 4104,

  // ---- memory blocks -------------------------------------------------------------------------
  kMemblockNumberIllegal = 5101,
  kMemblockAlreadyExists = 5102,
  kMemblockNotFound = 5103,
  kMemblockNotMade = 5104,
  kMemblockPositionIllegal = 5105,
  kMemblockSizeIllegal = 5106,
  kMemblockByteIllegal = 5107,
  kMemblockWordIllegal = 5108,

  // ---- 3D objects: 7001-7030, 7602-7606, 7703-7723, 9706, and 106 for saving ----------------
  // The mesh codes are also used by memory blocks.
  kObjectFileExists = 106,
  kMeshNumberIllegal = 7001,
  kMeshNotMade = 7002,
  kMeshNotFound = 7003,
  kObjectNumberIllegal = 7006,
  kObjectAlreadyExists = 7007,
  kObjectNotFound = 7008,
  kModelNotLoaded = 7018,
  kFrameNumberIllegal = 7021,
  kFrameNotFound = 7023,
  kFrameCountMismatch = 7026,
  kFrameNotAdded = 7028,
  kSphereMeshNotMade = 7029,
  kObjectFileNameIllegal = 7030,
  kAnimationFrameIllegal = 7602,
  kAnimationNotAdded = 7605,
  kAnimationFrameBeforeEnd = 7606,
  kEffectNotApplied = 7703,
  kEffectNumberIllegal = 7721,
  kEffectNotFound = 7722,
  kEffectAlreadyExists = 7723,
  kObjectTablesNotMade = 9706,

  // ---- terrain: 7006-7017 (7006 and 7008 are shared with 3D objects) ------------------------
  kTerrainAlreadyExists = 7009,
  kTerrainNumberIllegal = 7010,
  kTerrainSizeIllegal = 7011,
  kTerrainTilesIllegal = 7012,
  kTerrainNotFound = 7013,
  kTerrainNotBuilt = 7015,
  kTerrainTileImageIllegal = 7016,
  kTerrainPointIllegal = 7017,

  // ---- cameras: 7201-7205 --------------------------------------------------------------------
  kCameraNumberIllegal = 7201,
  kCameraAlreadyExists = 7202,
  kCameraNotFound = 7203,
  kCameraZeroFixed = 7205,

  // ---- lights: 7301-7305 ---------------------------------------------------------------------
  kLightNumberIllegal = 7301,
  kLightAlreadyExists = 7302,
  kLightNotFound = 7303,
  kLightZeroFixed = 7305,

  // ---- vectors and matrices ------------------------------------------------------------------
  kVectorNotFound = 7801,
  kMatrixNotFound = 7802,

  // ---- files ---------------------------------------------------------------------------------
  kNoMoreFiles = 8002,
  kFolderNotEntered = 8003,
  kFileSlotInUse = 8203,
  kFileSlotNotOpen = 8204,
  kFileBlockNotRead = 8211,
  kFileBlockNotWritten = 8212,
  kFileSlotIllegal = 8213,
};

/// The last runtime error code stored (0 when none; a command that succeeds leaves it as it
/// was). Runtime errors are also printed to the standard error stream, with the command that
/// raised them, unless ZARVO_PRINT_ERRORS=0.
int GetLastErrorCode();
/// Forgets the last runtime error code (GetLastErrorCode returns 0 until the next error).
void ClearLastError();
/// What runtime error `code` means, in words ("Image: the image file could not be loaded");
/// "" for a code that is not one of the engine's.
const char* RuntimeErrorText(int code);

}  // namespace zarvo
#pragma GCC visibility pop
