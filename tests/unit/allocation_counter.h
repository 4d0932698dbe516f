#pragma once
// How many times the test program has called operator new, to show that a frame calls it
// not at all.

long allocations_so_far();
