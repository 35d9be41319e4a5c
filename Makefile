# Entry points:
#   make test                          every test (installs what is missing)
#   make image KERNEL=<file> [O=<dir>] boot image from a kernel image
#   make image STREAM=<file.lzma> [O=<dir>]
#   make boot [KERNEL=<file> | IMAGE=<file.elf>]   build and boot on the emulated board
#   make fuzz [FUZZ_SECONDS=N] | make fuzz-smoke   host fuzzing (fuzz/Makefile)
#   make bench | make bench-smoke      boot and build costs (build/bench/results.json)
#   make help                          the targets and the variables

SHELL := /bin/bash
BUILD ?= build
HOST_BUILD := $(BUILD)/host
TARGET_BUILD := $(BUILD)/target
JOBS ?= $(shell nproc)
# Make's own "Entering directory" lines, here and in CMake's build, say nothing useful.
MAKEFLAGS += --no-print-directory

include scripts/make-steps.mk
include loader.mk
TARGET_CXX := $(CROSS_COMPILE)g++
TARGET_CC := $(CROSS_COMPILE)gcc
TARGET_NM := $(CROSS_COMPILE)nm

# MIPS32r2 big-endian for the 74Kc; freestanding, non-PIC, nothing gp-relative, nothing that
# needs a library or a table of addresses in the image.
TARGET_COMMON := -isystem platform/mips/include -EB -march=mips32r2 -mtune=74kc -msoft-float -mno-abicalls -fno-pic -G0 -g \
  -O2 -ffreestanding -fno-common -fno-stack-protector -fno-jump-tables \
  -fno-tree-loop-distribute-patterns -fno-asynchronous-unwind-tables -fno-unwind-tables \
  -ffunction-sections -Wall -Wextra -Werror -I.
TARGET_CXXFLAGS := $(TARGET_COMMON) -std=c++20 -fno-exceptions -fno-rtti -fno-threadsafe-statics \
  -fno-use-cxa-atexit
# The SDK's decoder for size: -Os also gave the fewest instructions per decoded byte (make bench).
TARGET_CFLAGS := $(filter-out -O2,$(TARGET_COMMON)) -Os -std=gnu99 $(LZMA_DEFINE_FLAGS) -Wno-error
TARGET_ASFLAGS := -EB -march=mips32r2 -msoft-float -mno-abicalls -fno-pic -G0 -I.

# The loader is what lies in its portable and target folders (loader.mk), and the SDK's decoder.
LOADER_DIRS := $(LOADER_PORTABLE_DIRS) $(LOADER_TARGET_DIRS)
LOADER_CXX_SOURCES := $(sort $(wildcard $(LOADER_DIRS:%=%/*.cpp)))
LOADER_ASM_SOURCES := $(sort $(wildcard $(LOADER_DIRS:%=%/*.S)))
DECODER_OBJECT := $(TARGET_BUILD)/lzma/$(LZMA_SDK_SOURCE:.c=.o)
MEMORY_OBJECT := $(TARGET_BUILD)/$(LOADER_MEMORY_SOURCE:.cpp=.o)
LOADER_OBJECTS := $(LOADER_ASM_SOURCES:%.S=$(TARGET_BUILD)/%.o) \
  $(LOADER_CXX_SOURCES:%.cpp=$(TARGET_BUILD)/%.o) $(DECODER_OBJECT)
# What a source that sees the SDK's header needs besides the loader's flags.
DECODE_CPPFLAGS := $(LZMA_DEFINE_FLAGS) -idirafter $(LZMA_SDK_DIR)

LINK_SCRIPT := $(TARGET_BUILD)/loader.ld
IMAGE_ENV := $(TARGET_BUILD)/image.env
# The toolchain and the flags that the target build was made with.
TOOLCHAIN_CMD := $(TARGET_BUILD)/toolchain.cmd
O ?= $(BUILD)/image

HOST_TOOLS := compress wrap_elf stream_header run_board
# How far `make boot` follows the kernel after the hand-off, to show what it prints.
FOLLOW ?= 20000000

include board/sample_kernel/build.mk
# Without KERNEL or STREAM, images are built for the bundled sample kernel. Each one given, even
# empty, reaches the image build, which refuses an empty name and both at once.
image_given = $(filter-out undefined,$(origin $(1)))
IMAGE_INPUT = $(or $(strip $(if $(call image_given,KERNEL),--kernel "$(KERNEL)") \
  $(if $(call image_given,STREAM),--stream "$(STREAM)")),--kernel "$(SAMPLE_KERNEL_BIN)")

.PHONY: all deps target target-files image-target check-target host host-configure host-tools \
  test clean distclean image boot help
all: target host

# One installer at a time: apt takes a lock of its own and fails rather than wait.
deps:
	$(Q)mkdir -p $(BUILD) && flock $(BUILD)/.deps.lock bash scripts/install-deps.sh

# Rewritten only when the prefix or a flag changes; every target object depends on it.
$(TOOLCHAIN_CMD): FORCE | deps
	$(call check_cross,g++ gcc ld objcopy nm)
	$(call write_if_changed,'CROSS_COMPILE=$(CROSS_COMPILE)' 'TARGET_CXXFLAGS=$(TARGET_CXXFLAGS)' \
	  'TARGET_CFLAGS=$(TARGET_CFLAGS)' 'TARGET_ASFLAGS=$(TARGET_ASFLAGS)' \
	  'DECODE_CPPFLAGS=$(DECODE_CPPFLAGS)')

$(TARGET_BUILD)/%.o: %.cpp Makefile $(TOOLCHAIN_CMD)
	$(Q)mkdir -p $(dir $@)
	$(call step,CXX,$<)$(TARGET_CXX) $(TARGET_CXXFLAGS) $(call depfile_flags,$@) -c $< -o $@

$(TARGET_BUILD)/%.o: %.S Makefile $(TOOLCHAIN_CMD)
	$(Q)mkdir -p $(dir $@)
	$(call step,AS,$<)$(TARGET_CC) $(TARGET_ASFLAGS) $(call depfile_flags,$@) -c $< -o $@

$(TARGET_BUILD)/lzma/%.o: $(LZMA_SDK_DIR)/%.c Makefile $(TOOLCHAIN_CMD)
	$(Q)mkdir -p $(dir $@)
	$(call step,CC,$<)$(TARGET_CC) $(TARGET_CFLAGS) -c $< -o $@

# The decoding step is the one loader source that sees the SDK's header, with the SDK's own
# build of 32-bit cells. Private: the toolchain record, a prerequisite, keeps the common flags.
$(TARGET_BUILD)/$(LOADER_DECODE_SOURCE:.cpp=.o): private TARGET_CXXFLAGS += $(DECODE_CPPFLAGS)

# The target build's outputs (and the sample kernel's) are shared by every build on this
# $(BUILD): they are made by one make at a time, in a sub-make that holds $(BUILD)/.target.lock,
# so that images can be built into different O= folders at once.
target_locked = $(Q)mkdir -p $(BUILD) && flock $(BUILD)/.target.lock $(MAKE) target-files $(1)

target:
	$(call target_locked)
target-files: $(LOADER_OBJECTS) $(LINK_SCRIPT) $(IMAGE_ENV)

# Every symbol that a loader object needs must be defined by the loader itself: by another of its
# objects or by its link script.
check-target: target
	$(call step,CHECK,undefined symbols)bash scripts/check-undefined.sh $(TARGET_NM) layout/loader.ld.S \
	  $(LOADER_OBJECTS)

# The manifest of the target build: what the image build, the benchmark and the tests take of
# it, one KEY=value line each. The flags' paths are from the repository's root.
$(IMAGE_ENV): $(LOADER_OBJECTS) $(LINK_SCRIPT) $(TOOLCHAIN_CMD)
	$(call step,GEN,$@)printf '%s\n' "CROSS_COMPILE=$(CROSS_COMPILE)" "LINK_SCRIPT=$(abspath $(LINK_SCRIPT))" \
	  "LOADER_OBJECTS=$(abspath $(LOADER_OBJECTS))" "DECODER_OBJECT=$(abspath $(DECODER_OBJECT))" \
	  "MEMORY_OBJECT=$(abspath $(MEMORY_OBJECT))" "TARGET_CFLAGS=$(TARGET_CFLAGS)" \
	  "TARGET_CXXFLAGS=$(TARGET_CXXFLAGS)" "TARGET_ASFLAGS=$(TARGET_ASFLAGS)" \
	  "DECODE_CPPFLAGS=$(DECODE_CPPFLAGS)" "LZMA_SDK_SOURCE=$(LZMA_SDK_DIR)/$(LZMA_SDK_SOURCE)" > $@

# What it includes comes from its dependency file, as for the objects.
$(LINK_SCRIPT): layout/loader.ld.S Makefile $(PREPROCESS_LD) $(TOOLCHAIN_CMD)
	$(Q)mkdir -p $(dir $@)
	$(call step,CPP,$@)$(call preprocess_ld,$<,$@,$(call depfile_flags,$@))

image-target:
	$(call target_locked,$(if $(call image_given,KERNEL)$(call image_given,STREAM),,sample-kernel))

image: image-target host-tools
	$(call step,IMAGE,$(O)/loader.elf)bash image/build_image.sh --manifest $(IMAGE_ENV) \
	  --tools $(HOST_BUILD)/image $(IMAGE_INPUT) --out "$(O)"

# Boots IMAGE, or the image built from KERNEL or STREAM (default: the sample kernel), on the
# emulated board: the console as a terminal shows it, then a summary.
boot: $(if $(IMAGE),host-tools,image)
	@echo "---- booting $(or $(IMAGE),$(O)/loader.elf) on the emulated board ----"
	@$(HOST_BUILD)/board/run_board "$(or $(IMAGE),$(O)/loader.elf)" --follow $(FOLLOW) $(BOARD_FLAGS)

# The host build (CMake) is shared by every build on this $(BUILD) too: one CMake at a time.
HOST_LOCK := flock $(BUILD)/.host.lock
# $(call host_build,ARGS): cmake --build with its progress as short step lines.
host_build = $(Q)set -o pipefail; $(HOST_LOCK) cmake --build $(HOST_BUILD) -j $(JOBS) \
  $(if $(Q),$(1) | sed -u -E -f scripts/host-steps.sed,--verbose $(1))

# Configured again only when the toolchain changes; the build itself re-runs CMake when a
# CMakeLists.txt changes.
# CMakeCache.txt itself is CMake's: touching it would have the build configure again.
host-configure: $(HOST_BUILD)/configured
$(HOST_BUILD)/configured: $(TOOLCHAIN_CMD)
	$(call step,CMAKE,$(HOST_BUILD))$(HOST_LOCK) cmake -S . -B $(HOST_BUILD) \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLOADER_TARGET_DIR=$(abspath $(TARGET_BUILD)) \
	  -DCROSS_COMPILE=$(CROSS_COMPILE) -DLZMA_SDK_DIR=$(LZMA_SDK_DIR) $(if $(Q),> /dev/null) && touch $@

# Only the programs that an image build and a boot need.
host-tools: host-configure
	$(call host_build,--target $(HOST_TOOLS))

host: host-configure
	$(call host_build)

# The short fuzzing and benchmark runs come first, so that the test runner's summary ends the
# output.
test: check-target host fuzz-smoke bench-smoke parallel-smoke
	$(Q)cd $(HOST_BUILD) && ctest --output-on-failure -j $(JOBS)

# What was downloaded (the benchmark's Debian kernel, $(BUILD)/bench/debian) stays; the images
# of an O= outside $(BUILD) go too.
IMAGE_FILES := loader.elf loader.bin loader.debug.elf loader.map
clean:
	$(call step,CLEAN,$(BUILD)$(if $(filter command line,$(origin O)), $(O)))[ ! -d $(BUILD) ] || \
	  find $(BUILD) -mindepth 1 -maxdepth 1 ! -name bench -exec rm -rf -- {} +
	$(Q)[ ! -d $(BUILD)/bench ] || find $(BUILD)/bench -mindepth 1 -maxdepth 1 ! -name debian -exec rm -rf -- {} +
	$(Q)rm -f -- $(addprefix $(O)/,$(IMAGE_FILES))

distclean: clean
	$(call step,CLEAN,$(BUILD) with what was downloaded)rm -rf -- $(BUILD)

# The help's one address, as the constants give it.
help: LOADER_LOAD_ADDRESS = $(shell sed -n 's/^\#define LOADER_LOAD_ADDRESS[[:space:]]*//p' layout/constants.h)
help:
	@echo 'Targets:'
	@echo '  boot          build an image (default: the sample kernel) and boot it on the emulated board'
	@echo '  image         build the boot image into O: loader.elf, loader.bin, loader.debug.elf, loader.map'
	@echo '  test          every test: the target build and its symbol check, host tests, fuzz and bench smoke runs'
	@echo '  target        the loader'"'"'s target objects, link script and image.env'
	@echo '  check-target  target, and that its objects need nothing from outside the loader'
	@echo '  host          the host build (CMake): tools, the emulated board, tests, benchmarks'
	@echo '  host-tools    only compress, wrap_elf, stream_header and run_board'
	@echo '  fuzz          host fuzzing, FUZZ_SECONDS per fuzzer; fuzz-smoke: about 20 s each'
	@echo '  bench         boot and build costs into $(BUILD)/bench/results.json; bench-smoke: 1 MB'
	@echo '  parallel-smoke two image builds at once on a fresh build folder (part of test)'
	@echo '  deps          install the Debian packages the build needs'
	@echo '  clean         remove what the build made, keeping what was downloaded'
	@echo '  distclean     remove $(BUILD) entirely'
	@echo 'Variables:'
	@echo '  KERNEL=file         the kernel image (raw, linked at $(LOADER_LOAD_ADDRESS)) for image and boot'
	@echo '  STREAM=file.lzma    a ready .lzma stream instead of KERNEL, linked unchanged'
	@echo '  IMAGE=file.elf      boot an image already built'
	@echo '  O=dir               where image writes (default $$(BUILD)/image)'
	@echo '  BUILD=dir           the build folder (default build)'
	@echo '  CROSS_COMPILE=pfx   the cross toolchain'"'"'s prefix (default mips-linux-gnu-)'
	@echo '  V=1                 show every command in full'
	@echo '  BOARD_FLAGS="..."   run_board'"'"'s options for boot (run_board --help)'
	@echo '  FUZZ_SECONDS=N      seconds per fuzzer for fuzz (default 60)'
	@echo '  JOBS=N              parallel jobs of the host build, fuzzing and tests (default: all cores)'

# Two image builds at once, into different O= folders on a fresh build folder, as two users of
# one checkout start them: the shared build steps must take turns (one trial; the script takes
# more).
.PHONY: parallel-smoke
parallel-smoke: | deps
	$(call step,TEST,two image builds at once on a fresh $(BUILD)/parallel)bash scripts/parallel-images.sh 1 $(BUILD)/parallel

# Host fuzzing of the decoding step and the formatting engine (clang, libFuzzer); fails on any
# finding. FUZZ_SECONDS=N per fuzzer for `fuzz` (default 60); `fuzz-smoke` runs about 20 s each.
.PHONY: fuzz fuzz-smoke
fuzz fuzz-smoke: | deps
	$(Q)$(MAKE) -f fuzz/Makefile $@ BUILD=$(BUILD) -j $(JOBS)

# What a boot costs on the emulated board against the SDK's decoder alone, by the decoder's
# compile options, and what the image build costs against lzma_alone and xz: a table and
# $(BUILD)/bench/results.json. `bench-smoke` does the same on a 1 MB payload (under a minute).
.PHONY: bench bench-smoke
bench bench-smoke: target host-tools
	$(call host_build,--target bench_boot bench_floor bench_report)
	$(Q)bash bench/run_bench.sh --make "$(MAKE)" --build $(BUILD) --host-build $(HOST_BUILD) \
	  --manifest $(IMAGE_ENV) --out $(BUILD)/bench$(if $(filter bench-smoke,$@),/smoke --smoke)

-include $(shell find $(TARGET_BUILD) -name '*.d' 2>/dev/null)
