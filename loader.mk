# The loader's sources and the build settings of the SDK's decoder, for every build of them: the
# target build (Makefile), the host build (CMakeLists.txt) and the fuzzers (fuzz/Makefile). Paths
# are from the repository's root. CMake reads the plain `NAME := words` and `NAME ?= words` lines
# (one line each, no `$`); the lines below them are for make alone.

# The loader's folders whose code is built for the target and, against LOADER_HOST_PLATFORM, for
# the host.
LOADER_PORTABLE_DIRS := console boot
# The entry routine and the target's hardware helpers: target only.
LOADER_TARGET_DIRS := startup platform/mips
# The main routine works at the link's fixed addresses and hands off by a jump: it is proven on
# the emulated board, never built for the host.
LOADER_TARGET_ONLY_SOURCES := boot/boot_kernel.cpp
# The recording stand-ins of the hardware helpers, for host builds.
LOADER_HOST_PLATFORM := platform/host/hardware.cpp
# The target's memcpy and memset, which the benchmark's floor program links too.
LOADER_MEMORY_SOURCE := platform/mips/memory.cpp
# The decoding step: the one loader source that sees the SDK's header.
LOADER_DECODE_SOURCE := boot/decode.cpp

# The SDK's decoder, compiled from LZMA_SDK_DIR, and the defines of its build, which every
# source that sees its header shares.
LZMA_SDK_DIR ?= /usr/include/lzma
LZMA_SDK_SOURCE := LzmaDec.c
LZMA_DEFINES := _LZMA_PROB32

LZMA_DEFINE_FLAGS = $(addprefix -D,$(LZMA_DEFINES))
# The loader's host sources (CMakeLists.txt takes the same by the same rule).
LOADER_HOST_SOURCES = $(filter-out $(LOADER_TARGET_ONLY_SOURCES),$(sort $(wildcard $(LOADER_PORTABLE_DIRS:%=%/*.cpp))))
