#include "boot/header.h"

#include "boot/boot.h"
#include "boot/variables.h"

uint32_t read_stream_header()
{
    uint8_t properties_and_dictionary[5];
    for (uint8_t& byte : properties_and_dictionary)
        byte = static_cast<uint8_t>(payload_read_byte());
    loader_variables.kernel_size = 0;
    for (uint32_t shift = 0; shift < 32; shift += 8)
        loader_variables.kernel_size |= payload_read_byte() << shift;
    for (int i = 0; i < 4; ++i)
        payload_read_byte(); // the size's high half: a kernel that size could not be decoded
    return properties_and_dictionary[0];
}
