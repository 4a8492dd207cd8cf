// Declarations of every procedure the fixed dispatch tables hold.
#pragma once
#include "vevuror/dispatch.h"
#include "geometry/geometry_procs.h"
