# What the project's make files share: short step lines, the cross toolchain's prefix and the
# record of the settings a build was made with. Included from the repository's root.
#   V=1              every command in full instead of its short line
#   CROSS_COMPILE=   the cross toolchain's prefix
ifndef make_steps_included
make_steps_included := 1

CROSS_COMPILE ?= mips-linux-gnu-

# $(call step,TAG,what) in front of a command prints its short line; $(Q) in front of a command
# hides it. With V=1 make shows each command instead.
ifeq ($(V),1)
Q :=
step :=
else
Q := @
step = @printf '  %-7s %s\n' '$(1)' '$(2)';
endif

.PHONY: FORCE
FORCE:

# $(call check_cross,TOOL...): fails early, naming the prefix, if a cross tool is missing.
check_cross = $(Q)for tool in $(1); do command -v "$(CROSS_COMPILE)$$tool" > /dev/null || \
  { echo "CROSS_COMPILE=$(CROSS_COMPILE): $(CROSS_COMPILE)$$tool not found" >&2; exit 1; }; done

# $(call preprocess_ld,SOURCE.ld.S,OUTPUT[,OPTION...]): a link script through the cross
# preprocessor; rules that use it depend on $(PREPROCESS_LD).
PREPROCESS_LD := scripts/preprocess-ld.sh
preprocess_ld = bash $(PREPROCESS_LD) $(CROSS_COMPILE)gcc $(1) $(2) $(3)

# $(call depfile_flags,OUTPUT): the compiler writes OUTPUT.d, the headers that OUTPUT was made
# from; a header that is gone later leaves a rule of its own instead of breaking the build.
depfile_flags = -MMD -MP -MT $(1) -MF $(1).d

# $(call write_if_changed,'LINE'...): the recipe of a settings record (a FORCE rule): rewrites
# $@ only when its lines change, so that what depends on it is rebuilt exactly then.
write_if_changed = $(Q)mkdir -p $(dir $@) && printf '%s\n' $(1) > $@.$$$$ && \
  if cmp -s $@.$$$$ $@; then rm -f $@.$$$$; else mv -f $@.$$$$ $@; fi

endif
