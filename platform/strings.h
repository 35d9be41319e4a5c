#pragma once

// The loader's read-only strings go into one section of their own, each on a multiple of 4, so
// that the link can place exactly them behind the code and refuse any other read-only data.
#define LOADER_STRING __attribute__((section(".rodata.loader_strings"), aligned(4)))
