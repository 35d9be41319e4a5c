#pragma once

// The boot sequence's console messages; each is handed to console_printf as its format.
extern const char message_banner[];
extern const char message_banner_second[];
extern const char message_bad_properties[];
extern const char message_halted[];
extern const char message_decompressing[];
extern const char message_done[];
extern const char message_failed[];
extern const char message_data_error[];
extern const char message_starting[];
