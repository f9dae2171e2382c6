// Counts every allocation of the test program, to show what a piece of code allocates: read
// `allocations` before and after. The build links CountAllocations.cpp, which replaces the global
// operator new and delete, into each test program with a source that includes this header.
#pragma once

#include <cstddef>

// Every call of operator new in the program so far.
extern std::size_t allocations;
