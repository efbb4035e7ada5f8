// Zarvo: every command of the engine.
#pragma once

#include "zarvo/core.h"
