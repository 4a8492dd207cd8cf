// Declarations of every procedure the fixed dispatch tables hold.
#pragma once
#include "core/state_commands.h"
#include "vevuror/dispatch.h"
#include "raster/swap_hint.h"
#include "raster/accum_buffer.h"
#include "raster/clear.h"
#include "geometry/geometry_procs.h"
#include "geometry/assembly_procs.h"
#include "core/list_commands.h"
#include "vevuror/lighting_state.h"
#include "pixel/pixel_commands.h"
