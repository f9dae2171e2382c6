// Counts every allocation of the test program, to show what a piece of code allocates: read
// `allocations` before and after. The build links CountAllocations.cpp, which replaces the global
// operator new and delete, into each test program with a source that includes this header.
// `largestAllocation` shows the most a piece of code asked for at once.
#pragma once

#include <cstddef>

// Every call of operator new in the program so far.
extern std::size_t allocations;
// Bytes of the largest allocation so far: set it to 0 before what is watched.
extern std::size_t largestAllocation;
