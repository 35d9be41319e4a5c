/*
 * Turns a list of LZMA symbols into range-coded data exactly as listed, without searching for
 * matches. Encoder chooses the probability cells for each symbol from the state, the position and
 * the earlier bytes, and RangeEncoder codes each bit and adapts its cell. Encoder also replays the
 * symbols into a simulated output, recording the bytes a decoder should yield and the input it has
 * taken after each symbol. A symbol's bits must be coded before state, repeat distances and output
 * advance, because a decoder picks its cells from the old values.
 */
#include "tests/support/symbol_encoder.h"

#include <array>
#include <stdexcept>

namespace decode_test {

namespace {

constexpr uint32_t TOP = 1u << 24;
constexpr unsigned MODEL_BITS = 11;
constexpr uint16_t HALF = 1u << (MODEL_BITS - 1);
constexpr unsigned MOVE_BITS = 5;
constexpr unsigned STATES = 12;
constexpr unsigned LITERAL_STATES = 7;
constexpr unsigned MAX_POS_STATES = 16;
constexpr unsigned END_POS_MODEL_INDEX = 14;
constexpr unsigned FULL_DISTANCES = 128;
constexpr unsigned ALIGN_BITS = 4;
constexpr uint32_t MIN_LENGTH = 2;
constexpr uint32_t MAX_LENGTH = 273;

using Prob = uint16_t;

// The range encoder, counting what a decoder takes: it takes five bytes to start and one more at
// each normalisation, the same normalisations in the same places as here.
class RangeEncoder {
public:
    // Splits the range by `p`, the chance of a 0 in 2048ths. With p = 1024 and the full range, the
    // bound is 0x1FFFFF * 1024 = 0x7FFFFC00; a 0 then raises p by 1024 >> 5 = 32 to 1056, and a 1
    // lowers it to 992. The rounding keeps a cell that starts at HALF between 31 and 2017, so
    // neither part is ever empty.
    void bit(Prob& p, unsigned b)
    {
        const uint32_t bound = (range_ >> MODEL_BITS) * p;
        if (b == 0) {
            range_ = bound;
            p = static_cast<Prob>(p + (((1u << MODEL_BITS) - p) >> MOVE_BITS));
        } else {
            low_ += bound;
            range_ -= bound;
            p = static_cast<Prob>(p - (p >> MOVE_BITS));
        }
        normalise();
    }

    void direct_bits(uint32_t value, unsigned count)
    {
        while (count-- != 0) {
            range_ >>= 1;
            if ((value >> count) & 1)
                low_ += range_;
            normalise();
        }
    }

    uint32_t taken_before_last_normalisation() const { return 5 + before_last_; }
    uint32_t taken() const { return 5 + shifts_; }

    // Five shifts bring out the held byte and the four bytes of low_. They bypass normalise(), so
    // taken() does not count them. The buffer is moved out, so this ends the encoder's use.
    std::vector<uint8_t> flush()
    {
        for (int i = 0; i < 5; ++i)
            shift_low();
        return std::move(out_);
    }

private:
    void normalise()
    {
        // Set even when no byte is shifted, so it is the count before the latest call, not before
        // the latest shift.
        before_last_ = shifts_;
        // One shift is enough: from a range of at least 2^24, the smaller part is at least 8192 *
        // 31 = 253952, which is above 2^16.
        if (range_ < TOP) {
            range_ <<= 8;
            shift_low();
            ++shifts_;
        }
    }

    void shift_low()
    {
        // A later addition may still carry into bytes that have left low_, so cache_ holds one
        // back and cache_size_ counts it plus the 0xFF bytes after it. They go out once a carry
        // has come or none can reach them: 12 FF FF leaves as it is, or as 13 00 00 with a carry.
        if (static_cast<uint32_t>(low_) < 0xFF000000u || (low_ >> 32) != 0) {
            const auto carry = static_cast<uint8_t>(low_ >> 32);
            uint8_t pending = cache_;
            do {
                out_.push_back(static_cast<uint8_t>(pending + carry));
                pending = 0xFF;
            } while (--cache_size_ != 0);
            cache_ = static_cast<uint8_t>(low_ >> 24);
        }
        ++cache_size_;
        low_ = (low_ & 0x00FFFFFFu) << 8;
    }

    uint64_t low_ = 0;
    uint32_t range_ = 0xFFFFFFFF;
    uint8_t cache_ = 0;
    // Counts the initial zero in cache_, which makes the first byte of the data 0.
    uint64_t cache_size_ = 1;
    uint32_t shifts_ = 0;
    uint32_t before_last_ = 0;
    std::vector<uint8_t> out_;
};

void tree(RangeEncoder& rc, Prob* probs, unsigned bits, uint32_t value)
{
    // `m` holds the bits so far behind a leading 1, giving each prefix its own cell: value 5 in
    // three bits uses cells 1, 3 and 6.
    unsigned m = 1;
    while (bits-- != 0) {
        const unsigned b = (value >> bits) & 1;
        rc.bit(probs[m], b);
        m = (m << 1) | b;
    }
}

void reverse_tree(RangeEncoder& rc, Prob* probs, unsigned bits, uint32_t value)
{
    unsigned m = 1;
    // Lowest bit first: value 6 in three bits uses cells 1, 2 and 5.
    for (unsigned i = 0; i < bits; ++i) {
        const unsigned b = (value >> i) & 1;
        rc.bit(probs[m], b);
        m = (m << 1) | b;
    }
}

struct LengthCoder {
    Prob choice = HALF;
    Prob choice2 = HALF;
    std::array<std::array<Prob, 8>, MAX_POS_STATES> low;
    std::array<std::array<Prob, 8>, MAX_POS_STATES> mid;
    std::array<Prob, 256> high;

    LengthCoder()
    {
        for (auto& a : low)
            a.fill(HALF);
        for (auto& a : mid)
            a.fill(HALF);
        high.fill(HALF);
    }

    void encode(RangeEncoder& rc, uint32_t length, unsigned pos_state)
    {
        // Lengths 2 to 9 use `low`, 10 to 17 `mid` and 18 to 273 `high`. Length 12 gives l = 10
        // and is coded as 2 in `mid`.
        uint32_t l = length - MIN_LENGTH;
        if (l < 8) {
            rc.bit(choice, 0);
            tree(rc, low[pos_state].data(), 3, l);
        } else if (l < 16) {
            rc.bit(choice, 1);
            rc.bit(choice2, 0);
            tree(rc, mid[pos_state].data(), 3, l - 8);
        } else {
            rc.bit(choice, 1);
            rc.bit(choice2, 1);
            tree(rc, high.data(), 8, l - 16);
        }
    }
};

unsigned position_slot(uint32_t value)
{
    // Also keeps 0 away from __builtin_clz, which is undefined for it.
    if (value < 4)
        return value;
    // The slot is the top bit's place and the bit below it: 100 is 1100100 in binary, so top = 6,
    // the next bit is 1 and the slot is 13.
    unsigned top = 31 - static_cast<unsigned>(__builtin_clz(value));
    return 2 * top + ((value >> (top - 1)) & 1);
}

class Encoder {
public:
    explicit Encoder(Properties p)
        : p_(p), literal_(std::size_t{0x300} << (p.lc + p.lp), HALF)
    {
        // pb up to 4 keeps pos_state() below MAX_POS_STATES, and lc up to 8 keeps the shift by 8 -
        // lc valid.
        if (p.lc > 8 || p.lp > 4 || p.pb > 4)
            throw std::invalid_argument("properties outside the format");
        for (auto* table : {&is_match_, &is_rep0_long_})
            for (auto& a : *table)
                a.fill(HALF);
        for (auto* table : {&is_rep_, &is_rep_g0_, &is_rep_g1_, &is_rep_g2_})
            table->fill(HALF);
        for (auto& a : pos_slot_)
            a.fill(HALF);
        spec_pos_.fill(HALF);
        align_.fill(HALF);
    }

    void encode(const Symbol& s)
    {
        std::visit([this](const auto& symbol) { encode_one(symbol); }, s);
        result_.input_after.push_back(rc_.taken());
    }

    EncodedSymbols finish()
    {
        result_.input_before_closing = rc_.taken_before_last_normalisation();
        if (result_.input_after.empty())
            result_.input_before_closing = 5;
        result_.data = rc_.flush();
        return std::move(result_);
    }

private:
    uint32_t position() const { return static_cast<uint32_t>(window_.size()); }
    unsigned pos_state() const { return position() & ((1u << p_.pb) - 1); }

    uint8_t byte_back(uint32_t distance) const
    {
        return distance <= position() ? window_[position() - distance] : 0;
    }

    // Appends a copy to the simulated output; a copy from before the start ends what a decoder
    // yields.
    void copy(uint32_t distance, uint32_t length)
    {
        if (distance > position() && !stopped_) {
            result_.valid = false;
            stopped_ = true;
        }
        // Byte by byte, because source and copy may overlap: distance 1 and length 4 repeats the
        // last byte four times.
        for (uint32_t i = 0; i < length; ++i)
            append(byte_back(distance));
    }

    void append(uint8_t b)
    {
        // The window grows even after a stop, so symbols listed later still have a position and
        // context.
        window_.push_back(b);
        if (!stopped_)
            result_.decoded.push_back(b);
    }

    void encode_one(const Literal& lit)
    {
        rc_.bit(is_match_[state_][pos_state()], 0);
        const uint8_t previous = position() == 0 ? 0 : window_.back();
        // With lc 3 and lp 1, at an odd position after byte 0x65, this is (1 << 3) + (0x65 >> 5) =
        // 11.
        const uint32_t context = ((position() & ((1u << p_.lp) - 1)) << p_.lc) +
                                 (static_cast<uint32_t>(previous) >> (8 - p_.lc));
        Prob* probs = literal_.data() + 0x300 * std::size_t{context};
        if (state_ < LITERAL_STATES) {
            tree(rc_, probs, 8, lit.byte);
        } else {
            // After a match, the byte at the latest distance serves as a prediction. While the
            // coded bits agree with it, offs stays 0x100 and its next bit selects the cells from
            // 0x100 or 0x200; at the first difference offs drops to 0 and the plain cells below
            // 0x100 serve for the rest.
            unsigned match_byte = byte_back(reps_[0]);
            unsigned offs = 0x100;
            unsigned symbol = 1;
            for (int i = 7; i >= 0; --i) {
                const unsigned b = (lit.byte >> i) & 1;
                match_byte <<= 1;
                const unsigned match_bit = match_byte & offs;
                rc_.bit(probs[offs + match_bit + symbol], b);
                symbol = (symbol << 1) | b;
                offs &= b ? match_bit : ~match_bit;
            }
        }
        // Literals lead back to state 0 in steps: 7, 4, 1, 0 after a match that followed a
        // literal.
        state_ = state_ < 4 ? 0 : state_ < 10 ? state_ - 3 : state_ - 6;
        append(lit.byte);
    }

    void encode_distance(uint32_t value, uint32_t length)
    {
        // `value` is the distance less one. For 100 the slot is 13, footer_bits 5, base 96 and
        // reduced 4; the tree then starts at spec_pos_ cell 96 - 13 = 83.
        const uint32_t l = length - MIN_LENGTH;
        const unsigned slot = position_slot(value);
        tree(rc_, pos_slot_[l < 4 ? l : 3].data(), 6, slot);
        if (slot < 4)
            return;
        const unsigned footer_bits = (slot >> 1) - 1;
        const uint32_t base = (2u | (slot & 1)) << footer_bits;
        const uint32_t reduced = value - base;
        if (slot < END_POS_MODEL_INDEX) {
            reverse_tree(rc_, spec_pos_.data() + base - slot - 1, footer_bits, reduced);
        } else {
            // The middle bits go without cells, highest first; only the lowest four are modelled.
            rc_.direct_bits(reduced >> ALIGN_BITS, footer_bits - ALIGN_BITS);
            reverse_tree(rc_, align_.data(), ALIGN_BITS, reduced & ((1u << ALIGN_BITS) - 1));
        }
    }

    static void check_length(uint32_t length)
    {
        if (length < MIN_LENGTH || length > MAX_LENGTH)
            throw std::invalid_argument("match length outside 2 to 273");
    }

    void encode_one(const Match& m)
    {
        check_length(m.length);
        if (m.distance == 0)
            throw std::invalid_argument("match distance 0");
        rc_.bit(is_match_[state_][pos_state()], 1);
        rc_.bit(is_rep_[state_], 0);
        match_length_.encode(rc_, m.length, pos_state());
        encode_distance(m.distance - 1, m.length);
        // The oldest of the four distances drops out.
        reps_ = {m.distance, reps_[0], reps_[1], reps_[2]};
        state_ = state_ < LITERAL_STATES ? 7 : 10;
        copy(m.distance, m.length);
    }

    void encode_one(const EndMarker&)
    {
        rc_.bit(is_match_[state_][pos_state()], 1);
        rc_.bit(is_rep_[state_], 0);
        match_length_.encode(rc_, MIN_LENGTH, pos_state());
        // This value marks the end. A Match cannot produce it, since its distance less one is at
        // most 0xFFFFFFFE.
        encode_distance(0xFFFFFFFF, MIN_LENGTH);
        stopped_ = true;
    }

    void encode_one(const Rep& r)
    {
        check_length(r.length);
        if (r.index > 3)
            throw std::invalid_argument("repeated match index above 3");
        rc_.bit(is_match_[state_][pos_state()], 1);
        rc_.bit(is_rep_[state_], 1);
        if (r.index == 0) {
            rc_.bit(is_rep_g0_[state_], 0);
            rc_.bit(is_rep0_long_[state_][pos_state()], 1);
        } else {
            rc_.bit(is_rep_g0_[state_], 1);
            if (r.index == 1) {
                rc_.bit(is_rep_g1_[state_], 0);
            } else {
                rc_.bit(is_rep_g1_[state_], 1);
                rc_.bit(is_rep_g2_[state_], r.index == 2 ? 0 : 1);
            }
        }
        rep_length_.encode(rc_, r.length, pos_state());
        const uint32_t distance = reps_[r.index];
        // Moves the chosen distance to the front and keeps the others in order: index 2 turns a,
        // b, c, d into c, a, b, d.
        for (unsigned i = r.index; i > 0; --i)
            reps_[i] = reps_[i - 1];
        reps_[0] = distance;
        state_ = state_ < LITERAL_STATES ? 8 : 11;
        copy(distance, r.length);
    }

    void encode_one(const ShortRep&)
    {
        rc_.bit(is_match_[state_][pos_state()], 1);
        rc_.bit(is_rep_[state_], 1);
        rc_.bit(is_rep_g0_[state_], 0);
        // This 0 sets it apart from a Rep of index 0; no length follows, and reps_ stays
        // unchanged.
        rc_.bit(is_rep0_long_[state_][pos_state()], 0);
        state_ = state_ < LITERAL_STATES ? 9 : 11;
        copy(reps_[0], 1);
    }

    Properties p_;
    RangeEncoder rc_;
    std::vector<Prob> literal_;
    std::array<std::array<Prob, MAX_POS_STATES>, STATES> is_match_, is_rep0_long_;
    std::array<Prob, STATES> is_rep_, is_rep_g0_, is_rep_g1_, is_rep_g2_;
    std::array<std::array<Prob, 64>, 4> pos_slot_;
    std::array<Prob, FULL_DISTANCES - END_POS_MODEL_INDEX> spec_pos_;
    std::array<Prob, 1u << ALIGN_BITS> align_;
    LengthCoder match_length_, rep_length_;
    unsigned state_ = 0;
    std::array<uint32_t, 4> reps_{1, 1, 1, 1};
    std::vector<uint8_t> window_;
    bool stopped_ = false; // by an end marker or a copy from before the start
    EncodedSymbols result_;
};

} // namespace

EncodedSymbols encode_symbols(Properties p, const std::vector<Symbol>& symbols)
{
    // A new encoder for each call, so no cell or distance carries over from an earlier stream.
    Encoder encoder(p);
    for (const Symbol& s : symbols)
        encoder.encode(s);
    return encoder.finish();
}

} // namespace decode_test
