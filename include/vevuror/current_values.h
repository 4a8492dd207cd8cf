// The current values of a context: the raster position and the attributes
// the next vertex takes.
#pragma once
#include <cstdint>

#include "vevuror/vertex_record.h"

struct CurrentValues {
  VertexRecord rasterPos;
  uint8_t rasterPosValid;
  float currentColor[4];
  float scaledColor[4];
  float currentIndex;
  float currentNormal[3];
  float currentNormalPad;       // copied with the normal: four words in all
  float currentTexCoord[4];
  uint8_t currentEdgeFlag;
};
