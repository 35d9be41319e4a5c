// The platform layer: every access to the hardware goes through these few helpers. The target
// build gets inline instructions; the host build gets stand-ins that record what happened, linked
// in from platform/host.
#pragma once

#include <stdint.h>

#if defined(__mips__)
#include "platform/mips/hardware.h"
#else
#include "platform/host/hardware.h"
#endif
