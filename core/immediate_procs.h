// Declarations of every procedure the fixed dispatch tables hold.
#pragma once
#include "vevuror/dispatch.h"
#include "raster/swap_hint.h"
#include "pixel/pixel_commands.h"
