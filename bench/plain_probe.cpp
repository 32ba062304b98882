// A process that links nothing of the door's: what starting any program
// costs, for bench/numbering.py to set the door's libraries against.
#include "bench/peak_memory.h"

int main() {
  bench::printPeakMemory();
  return 0;
}
