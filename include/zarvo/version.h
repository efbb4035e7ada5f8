/// @file
/// The engine's version, for programs that check at compile time what they build against.
#pragma once

#define ZARVO_VERSION_MAJOR 0  ///< Changes when programs must change to keep working.
#define ZARVO_VERSION_MINOR 1  ///< Changes when commands are added.
#define ZARVO_VERSION_PATCH 0  ///< Changes for fixes only.
/// The three numbers as one text, "0.1.0".
#define ZARVO_VERSION_STRING "0.1.0"
/// Major, minor and patch folded into one number for comparisons: 0.1.0 is 100.
#define ZARVO_VERSION_NUMBER (ZARVO_VERSION_MAJOR * 10000 + ZARVO_VERSION_MINOR * 100 + ZARVO_VERSION_PATCH)
