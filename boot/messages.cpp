/*
 * Holds the boot sequence's texts, in which a line feed alone ends a line because console_write
 * adds the carriage return.
 */
#include "boot/messages.h"

#include "platform/strings.h"

LOADER_STRING const char message_banner[] = "\n\nVelmora kernel loader for AR7XXX/AR9XXX\n";
LOADER_STRING const char message_banner_second[] = "Self-decompressing kernel boot image\n";
LOADER_STRING const char message_bad_properties[] = "Incorrect LZMA stream properties!\n";
LOADER_STRING const char message_halted[] = "\nSystem halted!\n";
// No line feed, so that "done!" or "failed, data error!" completes the line.
LOADER_STRING const char message_decompressing[] = "Decompressing kernel... ";
LOADER_STRING const char message_done[] = "done!\n";
LOADER_STRING const char message_failed[] = "failed, ";
LOADER_STRING const char message_data_error[] = "data error!\n";
LOADER_STRING const char message_starting[] = "Starting kernel at %08x...\n\n";
