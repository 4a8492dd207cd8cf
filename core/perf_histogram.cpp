/*
 * Collects a context's performance histogram from creation to its report. GL_PERF_HISTOGRAM
 * decides at start-up whether ctx->histogram exists, and a null pointer there makes the final
 * write do nothing. At the end the statistics are derived from the buckets, written to "hist.out"
 * with the larger buckets, and the memory is released. The statistics must be computed before
 * printing, because the printer only reads the stored fields.
 */
#include "core/perf_histogram.h"

#include <fcntl.h>
#include <unistd.h>
#include <x86intrin.h>

#include <cstdio>
#include <cstdlib>

#include "platform/kernel32.h"
#include "vevuror/render_context.h"

namespace {

// "hist.out" lands in the current directory: a symbolic link planted under
// that name is never followed (the open fails), so no other file is truncated.
FILE* openHistogramFile() {
  const int fd = open("hist.out", O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return nullptr;
  FILE* file = fdopen(fd, "w");
  if (file == nullptr) close(fd);
  return file;
}

// Takes the smallest of 100 back-to-back counter readings, since an interruption can only lengthen
// a gap. The low 32 bits are enough: unsigned subtraction stays right across a wrap, so 0xFFFFFFF0
// followed by 0x10 gives 32. The result never exceeds the initial 10000.
uint32_t measureCounterLatency() {
  uint32_t latency = 10000;
  for (int i = 0; i < 100; ++i) {
    const uint32_t first = static_cast<uint32_t>(__rdtsc());
    const uint32_t second = static_cast<uint32_t>(__rdtsc());
    const uint32_t difference = second - first;
    if (difference < latency) latency = difference;
  }
  return latency;
}

// Text without a leading number reads as 0 and gets the default of 500, as does 1. The unsigned
// cast turns "-1" into a huge value, so negative settings end at 1000.
int32_t bucketCountFromSetting(const char* value) {
  const uint32_t requested = static_cast<uint32_t>(std::atoi(value));
  if (requested < 2) return 500;
  if (requested > 1000) return 1000;
  return static_cast<int32_t>(requested);
}

}  // namespace

extern "C" {

PerfHistogram* __glHistogramCreate(RenderContext* ctx, int32_t bucketCount, uint32_t latency) {
  auto* histogram = static_cast<PerfHistogram*>(__glAlloc(ctx, sizeof(PerfHistogram)));
  if (histogram == nullptr) return nullptr;
  histogram->buckets = static_cast<uint32_t*>(__glCalloc(ctx, bucketCount, sizeof(uint32_t)));
  if (histogram->buckets == nullptr) {
    __glFree(ctx, histogram);
    return nullptr;
  }
  histogram->bucketCount = bucketCount;
  histogram->latency = latency;
  return histogram;
}

void __glHistogramFree(RenderContext* ctx, PerfHistogram* histogram) {
  if (histogram == nullptr) return;
  __glFree(ctx, histogram->buckets);
  __glFree(ctx, histogram);
}

// Buckets {0, 0, 3, 0, 0, 1} with 4 accepted samples give a weighted sum of 11, mean 2.75, mode 2,
// min 2 and max 5. The strict comparison leaves a tied mode at the lowest bucket, and -1 marks min
// as not yet found.
void __glHistogramStats(PerfHistogram* histogram) {
  if (histogram->acceptedSamples == 0) return;
  uint64_t weighted = 0;
  uint32_t best = 0;
  histogram->min = -1;
  for (int32_t i = 0; i < histogram->bucketCount; ++i) {
    const uint32_t count = histogram->buckets[i];
    weighted += static_cast<uint64_t>(count) * i;
    if (count > best) {
      best = count;
      histogram->mode = i;
    }
    if (count != 0) {
      if (histogram->min < 0) histogram->min = i;
      histogram->max = i;
    }
  }
  histogram->mean = static_cast<float>(weighted) / static_cast<float>(histogram->acceptedSamples);
}

void __glHistogramPrint(PerfHistogram* histogram, FILE* file, float threshold) {
  if (histogram->totalSamples == 0) return;
  std::fprintf(file, "samples %u accepted %u latency %u mean %f mode %d min %d max %d\n",
               histogram->totalSamples, histogram->acceptedSamples, histogram->latency,
               static_cast<double>(histogram->mean), histogram->mode, histogram->min, histogram->max);
  for (int32_t i = 0; i < histogram->bucketCount; ++i) {
    // The share is of all samples, not just the accepted ones: at threshold 0.01, a count of 20 in
    // 1000 is listed and 5 is not.
    const float share = static_cast<float>(histogram->buckets[i]) / static_cast<float>(histogram->totalSamples);
    if (share >= threshold) std::fprintf(file, "%6d %10u\n", i, histogram->buckets[i]);
  }
}

void __glNopInitHook(RenderContext*) {}
void __glNopFreeHook(RenderContext*) {}

void __glHistogramInitFromEnvironment(RenderContext* ctx) {
  const char* value = std::getenv("GL_PERF_HISTOGRAM");
  if (value == nullptr) return;
  ctx->histogram = __glHistogramCreate(ctx, bucketCountFromSetting(value), measureCounterLatency());
}

void __glHistogramWriteAndFree(RenderContext* ctx) {
  if (ctx->histogram == nullptr) return;
  FILE* file = openHistogramFile();
  __glHistogramStats(ctx->histogram);
  if (file != nullptr) {
    __glHistogramPrint(ctx->histogram, file, 0.01f);
    std::fclose(file);
  } else {
    OutputDebugStringA("__glDestroyContext() - could not open 'hist.out'\n");
  }
  // Runs whether or not the file opened; clearing the pointer afterwards makes a second call
  // return at once.
  __glHistogramFree(ctx, ctx->histogram);
  ctx->histogram = nullptr;
}
}
