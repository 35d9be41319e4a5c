#include "boot/variables.h"

// The link places this record at BSS_START, behind the image; startup clears it.
extern "C" {
__attribute__((section(".bss.loader_variables"))) LoaderVariables loader_variables;
}
