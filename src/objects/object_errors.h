// The 3D object module's short names for its runtime error codes (zarvo/errors.h).
#pragma once

#include "zarvo/errors.h"

namespace zarvo::objects {

// Each constant takes the value of the shared code named on its right, so a test against either
// name matches the same error. The module defines no codes of its own here.
constexpr ErrorCode kErrMeshIdRange = kMeshNumberIllegal;
constexpr ErrorCode kErrMeshAllocation = kMeshNotMade;
constexpr ErrorCode kErrMeshMissing = kMeshNotFound;
constexpr ErrorCode kErrObjectIdRange = kObjectNumberIllegal;
constexpr ErrorCode kErrObjectExists = kObjectAlreadyExists;
constexpr ErrorCode kErrObjectMissing = kObjectNotFound;
// kErrNoFrameList has the same value as kModelNotLoaded, so a missing frame list is reported with
// that shared code.
constexpr ErrorCode kErrNoFrameList = kModelNotLoaded;
constexpr ErrorCode kErrFrameIndexRange = kFrameNumberIllegal;
constexpr ErrorCode kErrFrameMissing = kFrameNotFound;
constexpr ErrorCode kErrSphereAllocation = kSphereMeshNotMade;
constexpr ErrorCode kErrSaveExtension = kObjectFileNameIllegal;
constexpr ErrorCode kErrSaveFileExists = kObjectFileExists;
constexpr ErrorCode kErrExpectedFrameCount = kFrameCountMismatch;
constexpr ErrorCode kErrAddFrame = kFrameNotAdded;
constexpr ErrorCode kErrEffectIdRange = kEffectNumberIllegal;
constexpr ErrorCode kErrEffectMissing = kEffectNotFound;
constexpr ErrorCode kErrEffectExists = kEffectAlreadyExists;
constexpr ErrorCode kErrObjectTables = kObjectTablesNotMade;

}  // namespace zarvo::objects
