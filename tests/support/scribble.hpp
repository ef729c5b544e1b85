// Overwriting a record just before it is freed, so that a read of it after
// the free goes astray without a checker too: its next link, key and data
// offset become 0xA5 bytes (the state nibble reads as free).
#pragma once

#include <cstring>

// The compiler may drop stores to memory that is freed right after them;
// the empty asm, which may read the object, keeps them.
template <typename T> void scribble_over(T &object)
{
	std::memset(static_cast<void *>(&object), 0xA5, sizeof object);
	asm volatile("" : : "r"(&object) : "memory");
}
