// Zarvo: every command of the engine.
#pragma once

#include "zarvo/bitmaps.h"
#include "zarvo/core.h"
#include "zarvo/display.h"
#include "zarvo/drawing.h"
#include "zarvo/files.h"
#include "zarvo/images.h"
#include "zarvo/input.h"
#include "zarvo/keys.h"
#include "zarvo/maths.h"
#include "zarvo/memoryblocks.h"
#include "zarvo/music.h"
#include "zarvo/objects.h"
#include "zarvo/sound.h"
#include "zarvo/sprites.h"
#include "zarvo/text.h"
#include "zarvo/version.h"
