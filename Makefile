# Entry points:
#   make test                          every test (installs what is missing)
#   make image KERNEL=<file> [O=<dir>] boot image from a kernel image
#   make image STREAM=<file.lzma> [O=<dir>]
#   make boot [KERNEL=<file> | IMAGE=<file.elf>]   build and boot on the emulated board
#   make fuzz [FUZZ_SECONDS=N] | make fuzz-smoke   host fuzzing (fuzz/Makefile)
#   make bench | make bench-smoke      boot and build costs (build/bench/results.json)

SHELL := /bin/bash
BUILD ?= build
HOST_BUILD := $(BUILD)/host
TARGET_BUILD := $(BUILD)/target
JOBS ?= $(shell nproc)

CROSS ?= mips-linux-gnu-
TARGET_CXX := $(CROSS)g++
TARGET_CC := $(CROSS)gcc
TARGET_NM := $(CROSS)nm
LZMA_SDK_DIR ?= /usr/include/lzma

# MIPS32r2 big-endian for the 74Kc; freestanding, non-PIC, nothing gp-relative, nothing that
# needs a library or a table of addresses in the image.
TARGET_COMMON := -isystem platform/mips/include -EB -march=mips32r2 -mtune=74kc -msoft-float -mno-abicalls -fno-pic -G0 -g \
  -O2 -ffreestanding -fno-common -fno-stack-protector -fno-jump-tables \
  -fno-tree-loop-distribute-patterns -fno-asynchronous-unwind-tables -fno-unwind-tables \
  -ffunction-sections -Wall -Wextra -Werror -I.
TARGET_CXXFLAGS := $(TARGET_COMMON) -std=c++20 -fno-exceptions -fno-rtti -fno-threadsafe-statics \
  -fno-use-cxa-atexit
# The SDK's decoder for size: -Os also gave the fewest instructions per decoded byte (make bench).
TARGET_CFLAGS := $(filter-out -O2,$(TARGET_COMMON)) -Os -std=gnu99 -D_LZMA_PROB32 -Wno-error
TARGET_ASFLAGS := -EB -march=mips32r2 -msoft-float -mno-abicalls -fno-pic -G0 -I.

# The loader is what lies in startup/, console/, boot/ and platform/mips/, and the SDK's decoder.
LOADER_CXX_SOURCES := $(sort $(wildcard console/*.cpp boot/*.cpp platform/mips/*.cpp))
LOADER_ASM_SOURCES := $(sort $(wildcard startup/*.S))
LOADER_OBJECTS := $(LOADER_ASM_SOURCES:%.S=$(TARGET_BUILD)/%.o) \
  $(LOADER_CXX_SOURCES:%.cpp=$(TARGET_BUILD)/%.o) $(TARGET_BUILD)/lzma/LzmaDec.o

LINK_SCRIPT := $(TARGET_BUILD)/loader.ld
IMAGE_ENV := $(TARGET_BUILD)/image.env
O ?= $(BUILD)/image

HOST_TOOLS := compress wrap_elf run_board
# How far `make boot` follows the kernel after the hand-off, to show what it prints.
FOLLOW ?= 20000000

include board/sample_kernel/build.mk
# Without KERNEL or STREAM, images are built for the bundled sample kernel. Each one given, even
# empty, reaches the image build, which refuses an empty name and both at once.
image_given = $(filter-out undefined,$(origin $(1)))
IMAGE_INPUT = $(or $(strip $(if $(call image_given,KERNEL),--kernel "$(KERNEL)") \
  $(if $(call image_given,STREAM),--stream "$(STREAM)")),--kernel "$(SAMPLE_KERNEL_BIN)")

.PHONY: all deps target check-target host host-configure host-tools test clean image boot
all: target host

deps:
	@bash scripts/install-deps.sh

$(TARGET_BUILD)/%.o: %.cpp Makefile | deps
	@mkdir -p $(dir $@)
	@echo "  CXX   $<"; $(TARGET_CXX) $(TARGET_CXXFLAGS) -MMD -c $< -o $@

$(TARGET_BUILD)/%.o: %.S Makefile | deps
	@mkdir -p $(dir $@)
	@echo "  AS    $<"; $(TARGET_CC) $(TARGET_ASFLAGS) -MMD -c $< -o $@

$(TARGET_BUILD)/lzma/%.o: $(LZMA_SDK_DIR)/%.c Makefile | deps
	@mkdir -p $(dir $@)
	@echo "  CC    $<"; $(TARGET_CC) $(TARGET_CFLAGS) -c $< -o $@

# The decoding step is the one loader source that sees the SDK's header, with the SDK's own
# build of 32-bit cells.
$(TARGET_BUILD)/boot/decode.o: TARGET_CXXFLAGS += -D_LZMA_PROB32 -idirafter $(LZMA_SDK_DIR)

target: $(LOADER_OBJECTS)

# Every symbol that a loader object needs must be defined by the loader itself: by another of its
# objects or by its link script.
check-target: target $(IMAGE_ENV)
	@bash scripts/check-undefined.sh $(TARGET_NM) image/loader.ld.S $(LOADER_OBJECTS)

# What an image build needs of the target build, for the tests that build images.
$(IMAGE_ENV): $(LOADER_OBJECTS) $(LINK_SCRIPT)
	@printf '%s\n' "LINK_SCRIPT=$(abspath $(LINK_SCRIPT))" \
	  "LOADER_OBJECTS=$(abspath $(LOADER_OBJECTS))" "CROSS=$(CROSS)" > $@

# -undef: the target compiler predefines `mips`, a word the link script needs.
$(LINK_SCRIPT): image/loader.ld.S image/constants.h image/outside_image.ld.h | deps
	@mkdir -p $(dir $@)
	$(TARGET_CC) -E -P -undef -x assembler-with-cpp -I. $< -o $@

image: target host-tools $(LINK_SCRIPT) $(if $(call image_given,KERNEL)$(call image_given,STREAM),,$(SAMPLE_KERNEL_BIN))
	@TOOLS=$(HOST_BUILD)/image LINK_SCRIPT=$(LINK_SCRIPT) LOADER_OBJECTS="$(LOADER_OBJECTS)" \
	  CROSS=$(CROSS) bash image/build_image.sh $(IMAGE_INPUT) --out "$(O)"

# Boots IMAGE, or the image built from KERNEL or STREAM (default: the sample kernel), on the
# emulated board: the console as a terminal shows it, then a summary.
boot: $(if $(IMAGE),host-tools,image)
	@echo "---- booting $(or $(IMAGE),$(O)/loader.elf) on the emulated board ----"
	@$(HOST_BUILD)/board/run_board "$(or $(IMAGE),$(O)/loader.elf)" --follow $(FOLLOW) $(BOARD_FLAGS)

# Configured once; the build itself re-runs CMake when a CMakeLists.txt changes.
host-configure: $(HOST_BUILD)/CMakeCache.txt
$(HOST_BUILD)/CMakeCache.txt: | deps
	@cmake -S . -B $(HOST_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DLOADER_TARGET_DIR=$(abspath $(TARGET_BUILD)) >/dev/null

# Only the programs that an image build and a boot need.
host-tools: host-configure
	@set -o pipefail; cmake --build $(HOST_BUILD) -j $(JOBS) --target $(HOST_TOOLS) \
	  | { grep -v -E '^\[|^Consolidate' || true; }

host: host-configure
	@cmake --build $(HOST_BUILD) -j $(JOBS)

# The short fuzzing and benchmark runs come first, so that the test runner's summary ends the
# output.
test: check-target host fuzz-smoke bench-smoke
	@cd $(HOST_BUILD) && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD)

# Host fuzzing of the decoding step and the formatting engine (clang, libFuzzer); fails on any
# finding. FUZZ_SECONDS=N per fuzzer for `fuzz` (default 60); `fuzz-smoke` runs about 20 s each.
.PHONY: fuzz fuzz-smoke
fuzz fuzz-smoke: | deps
	@$(MAKE) --no-print-directory -f fuzz/Makefile $@ BUILD=$(BUILD) -j $(JOBS)

# What a boot costs on the emulated board against the SDK's decoder alone, by the decoder's
# compile options, and what the image build costs against lzma_alone and xz: a table and
# $(BUILD)/bench/results.json. `bench-smoke` does the same on a 1 MB payload (under a minute).
.PHONY: bench bench-smoke
bench bench-smoke: target host-tools $(LINK_SCRIPT)
	@cmake --build $(HOST_BUILD) -j $(JOBS) --target bench_boot bench_floor bench_report >/dev/null
	@MAKE="$(MAKE)" BUILD=$(BUILD) HOST_BUILD=$(HOST_BUILD) CROSS=$(CROSS) LZMA_SDK_DIR=$(LZMA_SDK_DIR) \
	  TARGET_CFLAGS="$(TARGET_CFLAGS)" TARGET_CXXFLAGS="$(TARGET_CXXFLAGS)" \
	  TARGET_ASFLAGS="$(TARGET_ASFLAGS)" LOADER_OBJECTS="$(LOADER_OBJECTS)" LINK_SCRIPT=$(LINK_SCRIPT) \
	  bash bench/run_bench.sh --out $(BUILD)/bench$(if $(filter bench-smoke,$@),/smoke --smoke)

-include $(shell find $(TARGET_BUILD) -name '*.d' 2>/dev/null)
