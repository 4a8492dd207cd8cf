// The performance histogram a context carries when GL_PERF_HISTOGRAM is set.
#pragma once
#include <cstdint>
#include <cstdio>

struct RenderContext;

struct PerfHistogram {
  uint32_t* buckets;
  int32_t bucketCount;
  uint32_t latency;
  float mean;
  int32_t mode;
  uint32_t totalSamples;
  uint32_t acceptedSamples;
  int32_t min;
  int32_t max;
};

extern "C" {
PerfHistogram* __glHistogramCreate(RenderContext* ctx, int32_t bucketCount, uint32_t latency);
void __glHistogramFree(RenderContext* ctx, PerfHistogram* histogram);
void __glHistogramStats(PerfHistogram* histogram);
void __glHistogramPrint(PerfHistogram* histogram, FILE* file, float threshold);
void __glNopInitHook(RenderContext* ctx);
void __glNopFreeHook(RenderContext* ctx);
// Reads GL_PERF_HISTOGRAM and creates the context's histogram when it is set.
void __glHistogramInitFromEnvironment(RenderContext* ctx);
// Writes "hist.out" and frees the histogram; nothing without one.
void __glHistogramWriteAndFree(RenderContext* ctx);
}
