// The swap-hint command: rectangles a double-buffered swap may limit itself to.
#pragma once
#include "vevuror/dispatch.h"

extern "C" void APIENTRY __glImmAddSwapHintRectWIN(GLint x, GLint y, GLsizei width, GLsizei height);
