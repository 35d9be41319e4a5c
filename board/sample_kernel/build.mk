# The sample kernel: a small program of ours that stands in for a real kernel. Entered at its
# first byte, it prints the argument registers and stack pointer it was entered with and a
# checksum of its own image, then halts. Included by the top-level Makefile, run from the
# repository's root:
#   $(BUILD)/sample_kernel/sample_kernel.bin   the raw image, linked at LOAD_ADDRESS

BUILD ?= build
include scripts/make-steps.mk

sample_kernel_saved_goal := $(.DEFAULT_GOAL)

SAMPLE_KERNEL_DIR := board/sample_kernel
SAMPLE_KERNEL_OUT := $(BUILD)/sample_kernel
SAMPLE_KERNEL_BIN := $(SAMPLE_KERNEL_OUT)/sample_kernel.bin
SAMPLE_KERNEL_ELF := $(SAMPLE_KERNEL_OUT)/sample_kernel.elf
SAMPLE_KERNEL_OBJECTS := $(SAMPLE_KERNEL_OUT)/entry.o $(SAMPLE_KERNEL_OUT)/kernel.o
# The toolchain and the flags the sample kernel was built with.
SAMPLE_KERNEL_CMD := $(SAMPLE_KERNEL_OUT)/toolchain.cmd

SAMPLE_KERNEL_TARGET_FLAGS := -EB -march=mips32r2 -mno-abicalls -fno-pic -G0 -msoft-float -I.
SAMPLE_KERNEL_CXXFLAGS := $(SAMPLE_KERNEL_TARGET_FLAGS) -std=c++20 -O2 -ffreestanding -fno-exceptions \
  -fno-rtti -fno-asynchronous-unwind-tables -fno-unwind-tables -fno-tree-loop-distribute-patterns \
  -Wall -Wextra -Werror

$(SAMPLE_KERNEL_CMD): FORCE
	$(call check_cross,gcc ld objcopy)
	$(call write_if_changed,'CROSS_COMPILE=$(CROSS_COMPILE)' 'SAMPLE_KERNEL_CXXFLAGS=$(SAMPLE_KERNEL_CXXFLAGS)')

$(SAMPLE_KERNEL_OUT)/entry.o: $(SAMPLE_KERNEL_DIR)/entry.S $(SAMPLE_KERNEL_CMD)
	$(Q)mkdir -p $(dir $@)
	$(call step,AS,$<)$(CROSS_COMPILE)gcc $(SAMPLE_KERNEL_TARGET_FLAGS) -c $< -o $@

# What the sources include comes from their dependency files.
$(SAMPLE_KERNEL_OUT)/kernel.o: $(SAMPLE_KERNEL_DIR)/kernel.cpp $(SAMPLE_KERNEL_DIR)/build.mk $(SAMPLE_KERNEL_CMD)
	$(Q)mkdir -p $(dir $@)
	$(call step,CXX,$<)$(CROSS_COMPILE)gcc $(SAMPLE_KERNEL_CXXFLAGS) $(call depfile_flags,$@) -c $< -o $@

$(SAMPLE_KERNEL_OUT)/kernel.ld: $(SAMPLE_KERNEL_DIR)/kernel.ld.S $(SAMPLE_KERNEL_DIR)/build.mk $(PREPROCESS_LD) $(SAMPLE_KERNEL_CMD)
	$(Q)mkdir -p $(dir $@)
	$(call step,CPP,$@)$(call preprocess_ld,$<,$@,$(call depfile_flags,$@))

$(SAMPLE_KERNEL_ELF): $(SAMPLE_KERNEL_OBJECTS) $(SAMPLE_KERNEL_OUT)/kernel.ld
	$(call step,LD,$@)$(CROSS_COMPILE)ld -EB -T $(SAMPLE_KERNEL_OUT)/kernel.ld --orphan-handling=error -o $@ $(SAMPLE_KERNEL_OBJECTS)

$(SAMPLE_KERNEL_BIN): $(SAMPLE_KERNEL_ELF)
	$(call step,OBJCOPY,$@)$(CROSS_COMPILE)objcopy -O binary $< $@.tmp
	$(Q)mv $@.tmp $@

.PHONY: sample-kernel
sample-kernel: $(SAMPLE_KERNEL_BIN)

-include $(wildcard $(SAMPLE_KERNEL_OUT)/*.d)

# Including this file leaves the including Makefile's default goal as it was.
.DEFAULT_GOAL := $(sample_kernel_saved_goal)
