// Runtime error codes of the 3D object module.
#pragma once

namespace zarvo::objects {

constexpr int kErrMeshIdRange = 7001;
constexpr int kErrMeshAllocation = 7002;
constexpr int kErrMeshMissing = 7003;
constexpr int kErrObjectIdRange = 7006;
constexpr int kErrObjectExists = 7007;
constexpr int kErrObjectMissing = 7008;
constexpr int kErrNoFrameList = 7018;
constexpr int kErrFrameIndexRange = 7021;
constexpr int kErrFrameMissing = 7023;
constexpr int kErrSphereAllocation = 7029;
constexpr int kErrSaveExtension = 7030;
constexpr int kErrSaveFileExists = 106;
constexpr int kErrExpectedFrameCount = 7026;
constexpr int kErrAddFrame = 7028;
constexpr int kErrEffectIdRange = 7721;
constexpr int kErrEffectMissing = 7722;
constexpr int kErrEffectExists = 7723;
constexpr int kErrObjectTables = 9706;

}  // namespace zarvo::objects
