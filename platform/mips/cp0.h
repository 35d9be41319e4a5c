/* Coprocessor 0 of MIPS32 release 2, as far as the loader uses it: the registers, the bits of
 * Status and Config that it sets, and the two cache operations.
 *
 * This file is read by C++ and by the assembler, so the values are plain macros; assembly names a
 * register by the CP0_ operands below, C++ code uses the constexpr names. */
#ifndef PLATFORM_MIPS_CP0_H
#define PLATFORM_MIPS_CP0_H

#define MIPS_CP0_COUNT      9
#define MIPS_CP0_COMPARE    11
#define MIPS_CP0_STATUS     12
#define MIPS_CP0_CAUSE      13
#define MIPS_CP0_CONFIG     16
#define MIPS_CP0_WATCHLO    18
#define MIPS_CP0_WATCHHI    19
#define MIPS_CP0_SELECT     0           /* of each register above */

#define MIPS_STATUS_IE      0x00000001
#define MIPS_STATUS_EXL     0x00000002
#define MIPS_STATUS_ERL     0x00000004
#define MIPS_STATUS_KSU     0x00000018  /* 0: kernel mode */
#define MIPS_STATUS_BEV     0x00400000
#define MIPS_STATUS_CU0     0x10000000

#define MIPS_CONFIG_K0_MASK 0x00000007  /* the cache attribute of kseg0 */
#define MIPS_CONFIG_K0_WB   3           /* cacheable, non-coherent, write-back, write-allocate */

/* Operation fields of `cache`: the primary data and instruction caches, by address. */
#define MIPS_CACHE_HIT_WRITEBACK_INV_D  0x15
#define MIPS_CACHE_HIT_INVALIDATE_I     0x10

#if defined(__ASSEMBLER__)
/* Register and select, as mfc0 and mtc0 take them. */
#define CP0_COUNT   $MIPS_CP0_COUNT, MIPS_CP0_SELECT
#define CP0_COMPARE $MIPS_CP0_COMPARE, MIPS_CP0_SELECT
#define CP0_STATUS  $MIPS_CP0_STATUS, MIPS_CP0_SELECT
#define CP0_CAUSE   $MIPS_CP0_CAUSE, MIPS_CP0_SELECT
#define CP0_CONFIG  $MIPS_CP0_CONFIG, MIPS_CP0_SELECT
#define CP0_WATCHLO $MIPS_CP0_WATCHLO, MIPS_CP0_SELECT
#define CP0_WATCHHI $MIPS_CP0_WATCHHI, MIPS_CP0_SELECT
#endif

#if defined(__cplusplus)
#include <stdint.h>

constexpr uint32_t STATUS_IE = MIPS_STATUS_IE;
constexpr uint32_t STATUS_EXL = MIPS_STATUS_EXL;
constexpr uint32_t STATUS_ERL = MIPS_STATUS_ERL;
constexpr uint32_t STATUS_KSU = MIPS_STATUS_KSU;
constexpr uint32_t STATUS_BEV = MIPS_STATUS_BEV;
constexpr uint32_t STATUS_CU0 = MIPS_STATUS_CU0;
constexpr uint32_t CONFIG_K0_MASK = MIPS_CONFIG_K0_MASK;
constexpr uint32_t CONFIG_K0_WB = MIPS_CONFIG_K0_WB;
constexpr uint32_t CACHE_HIT_WRITEBACK_INV_D = MIPS_CACHE_HIT_WRITEBACK_INV_D;
constexpr uint32_t CACHE_HIT_INVALIDATE_I = MIPS_CACHE_HIT_INVALIDATE_I;
#endif

#endif
