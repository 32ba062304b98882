// The process's peak resident memory, as the kernel counts it, printed
// for the benchmark scripts: a child's own figure, which the fork and
// exec that started it do not blur.
#pragma once

#include <cstdio>
#include <cstring>

namespace bench {

// Prints the KiB of VmHWM on a line of its own.
inline void printPeakMemory() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return;
  char line[256];
  while (std::fgets(line, sizeof line, status)) {
    unsigned long kib = 0;
    if (std::sscanf(line, "VmHWM: %lu kB", &kib) == 1) std::printf("%lu\n", kib);
  }
  std::fclose(status);
}

}  // namespace bench
