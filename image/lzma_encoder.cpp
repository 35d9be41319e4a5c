#include "image/lzma_encoder.h"

#include "image/constants.h"
#include "image/file_io.h"

#include "LzmaEnc.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

namespace {

constexpr int LITERAL_CONTEXT_BITS = 1;
constexpr int LITERAL_POSITION_BITS = 2;
constexpr int POSITION_BITS = 2;
constexpr uint32_t DICTIONARY_SIZE = 8u << 20;
constexpr size_t HEADER_SIZE = LZMA_PROPS_SIZE + 8;

void* sdk_alloc(void*, size_t size)
{
    return std::malloc(size);
}

void sdk_free(void*, void* address)
{
    std::free(address);
}

ISzAlloc allocator = {sdk_alloc, sdk_free};

// The SDK's stream interfaces take the address of their first member as `this`.
struct MemoryInStream {
    ISeqInStream stream;
    std::span<const uint8_t> rest;
};

SRes read_from_memory(void* self, void* buffer, size_t* size)
{
    auto* in = static_cast<MemoryInStream*>(self);
    size_t count = std::min(*size, in->rest.size());
    std::memcpy(buffer, in->rest.data(), count);
    in->rest = in->rest.subspan(count);
    *size = count;
    return SZ_OK;
}

struct VectorOutStream {
    ISeqOutStream stream;
    std::vector<uint8_t>* out;
};

size_t write_to_vector(void* self, const void* buffer, size_t size)
{
    auto* sink = static_cast<VectorOutStream*>(self);
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    // No exception may cross the SDK's C frames; a short count makes it stop with SZ_ERROR_WRITE.
    try {
        sink->out->insert(sink->out->end(), bytes, bytes + size);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return size;
}

// Level 9 with a binary-tree match finder. Fast bytes 128 (and the SDK's cycle count for it,
// 16 + 128 / 2) gave 0.2 to 0.6 % smaller streams than the level's 64 on MIPS code and libraries,
// for up to 1.6 times the time; 273 gained almost nothing more.
CLzmaEncProps encoder_settings()
{
    CLzmaEncProps props;
    LzmaEncProps_Init(&props);
    props.level = 9;
    props.dictSize = DICTIONARY_SIZE;
    // Left at "unknown", so that the encoder does not shrink the dictionary for a small kernel and
    // the header always gives 8 MiB.
    props.reduceSize = 0xFFFFFFFF;
    props.lc = LITERAL_CONTEXT_BITS;
    props.lp = LITERAL_POSITION_BITS;
    props.pb = POSITION_BITS;
    props.algo = 1;
    props.fb = 128;
    props.btMode = 1;
    props.numHashBytes = 4;
    props.mc = 16 + 128 / 2;
    props.writeEndMark = 0; // the header's size ends the decoding
    props.numThreads = 1;
    return props;
}

std::string sdk_error_text(SRes result)
{
    switch (result) {
    case SZ_ERROR_MEM:
        return "out of memory";
    case SZ_ERROR_PARAM:
        return "settings refused";
    case SZ_ERROR_WRITE:
        return "out of memory for the stream";
    default:
        return "error " + std::to_string(result);
    }
}

class Encoder {
public:
    Encoder() : handle_(LzmaEnc_Create(&allocator))
    {
        if (handle_ == nullptr)
            throw std::runtime_error("LZMA encoder: out of memory");
    }
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;
    ~Encoder() { LzmaEnc_Destroy(handle_, &allocator, &allocator); }
    CLzmaEncHandle get() const { return handle_; }

private:
    CLzmaEncHandle handle_;
};

void check(SRes result, const char* step)
{
    if (result != SZ_OK)
        throw std::runtime_error(std::string("LZMA encoder: ") + step + ": " +
                                 sdk_error_text(result));
}

} // namespace

std::vector<uint8_t> compress_kernel(std::span<const uint8_t> kernel)
{
    if (kernel.empty())
        throw std::invalid_argument(
            "kernel image is empty (0 bytes): a kernel needs at least 1 byte");
    if (kernel.size() > MAX_KERNEL_SIZE)
        throw std::invalid_argument("kernel image is " + byte_count_text(kernel.size()) +
                                    ", above the limit of " + byte_count_text(MAX_KERNEL_SIZE) +
                                    ": decoded at the load address it would overwrite the "
                                    "loader at the run address");
    const auto kernel_size = static_cast<uint32_t>(kernel.size());

    Encoder encoder;
    const CLzmaEncProps props = encoder_settings();
    check(LzmaEnc_SetProps(encoder.get(), &props), "settings");

    std::vector<uint8_t> stream(LZMA_PROPS_SIZE);
    SizeT props_size = LZMA_PROPS_SIZE;
    check(LzmaEnc_WriteProperties(encoder.get(), stream.data(), &props_size), "properties");

    // The decoded size: 8 bytes little-endian, of which the loader reads the low four.
    for (int shift = 0; shift < 64; shift += 8)
        stream.push_back(shift < 32 ? static_cast<uint8_t>(kernel_size >> shift) : 0);

    stream.reserve(HEADER_SIZE + kernel.size() / 2);
    MemoryInStream in{{read_from_memory}, kernel};
    VectorOutStream out{{write_to_vector}, &stream};
    check(LzmaEnc_Encode(encoder.get(), &out.stream, &in.stream, nullptr, &allocator, &allocator),
          "encoding");
    return stream;
}
