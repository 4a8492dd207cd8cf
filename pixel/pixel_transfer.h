// The colour transfer of one component, shared by the stages, the tables and
// the constant colour of validation.
#pragma once
struct RenderContext;

extern "C" {
// The [0, 1] form of the colour transfer of channel c (0 R .. 3 A) for the
// scaled and biased value u: the channel's map entry when GL_MAP_COLOR is
// set, else u clamped to [0, 1].
float __glTransferUnitComponent(const RenderContext* ctx, int channel, float u);
}
