// glClear: each requested buffer goes to its own record's clear procedure.
#pragma once
#include "vevuror/dispatch.h"

extern "C" void APIENTRY __glImmClear(GLbitfield mask);
