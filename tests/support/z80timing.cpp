/*
 * Runs the subset of Z80 instructions the cartridge players use and totals their cost in cycles.
 * Each instruction costs its T-states plus one M1 wait per opcode fetch. The constructor places
 * the page-1 image in a 64 KB memory filled with FFh. Read sends 8000h-BFFFh to the bank function,
 * using the bank last written to 7000h-77FFh, and Write keeps bytes only from C000h up. Run sets
 * the program counter and calls Step until a HALT with interrupts on, or until the instruction
 * limit. Each Step decodes one opcode in a switch, updates the registers and the zero and carry
 * flags, and may record an OUT.
 */
#include "z80timing.h"

#include <algorithm>
#include <cstdio>

namespace varnolt::testing {

namespace {

// Boundaries of the 16 KB pages: page 1 holds the image, page 2 the mapped bank, and page 3 is the
// only writable memory.
constexpr std::uint16_t kPage1 = 0x4000;
constexpr std::uint16_t kPage2 = 0x8000;
constexpr std::uint16_t kPage3 = 0xC000;
// Step multiplies this by m1, so an ED-prefixed instruction pays two waits.
constexpr int kM1Wait = 1;

// Reads the byte as a two's-complement displacement, so FEh becomes -2.
std::int8_t Offset(std::uint8_t byte) { return static_cast<std::int8_t>(byte); }

}  // namespace

Z80Timing::Z80Timing(const std::vector<std::uint8_t>& page1, BankFunction bank)
    : memory_(0x10000, 0xFF), bank_(std::move(bank)) {
    // An image longer than 16 KB is cut at 4000h bytes; a shorter one leaves the rest of page 1
    // reading FFh.
    const auto length = static_cast<std::ptrdiff_t>(std::min<std::size_t>(page1.size(), 0x4000));
    std::copy(page1.begin(), page1.begin() + length, memory_.begin() + kPage1);
}

std::uint8_t Z80Timing::Read(std::uint16_t address) const {
    // The bank sees offsets from 8000h: reading 9234h asks the selected bank for offset 1234h.
    if (address >= kPage2 && address < kPage3) return bank_(selected_, static_cast<std::uint16_t>(address - kPage2));
    return memory_[address];
}

void Z80Timing::Write(std::uint16_t address, std::uint8_t value) {
    // Mapper writes never reach memory_, so the same addresses still read the image afterwards.
    if (address >= 0x7000 && address < 0x7800) {
        selected_ = value;
        return;
    }
    if (address >= kPage3) memory_[address] = value;  // RAM; the cartridge is read-only
}

std::uint16_t Z80Timing::Fetch16() {
    const std::uint8_t low = Fetch();
    // The low byte is fetched in its own statement so that the two fetches run in address order:
    // bytes 34h 12h give 1234h.
    return static_cast<std::uint16_t>(low | Fetch() << 8);
}

// Only pc_ and halted_ are reset, so registers, cycles_ and writes_ carry over from one Run into
// the next.
void Z80Timing::Run(std::uint16_t address, std::int64_t limit) {
    pc_ = address;
    halted_ = false;
    // The limit counts Steps, and each byte an LDIR copies is a Step of its own.
    for (std::int64_t i = 0; i < limit && !halted_; ++i) Step();
}

void Z80Timing::Step() {
    // Kept so that LDIR can repeat itself and so that the error can name where the unknown opcode
    // was.
    const std::uint16_t at = pc_;
    const std::uint8_t op = Fetch();
    int t = 0;  // the Z80's T-states; the M1 waits are added below
    int m1 = 1;
    const auto pair = [](std::uint8_t high, std::uint8_t low) { return static_cast<std::uint16_t>(high << 8 | low); };
    const auto setPair = [](std::uint8_t& high, std::uint8_t& low, std::uint16_t value) {
        high = static_cast<std::uint8_t>(value >> 8);
        low = static_cast<std::uint8_t>(value);
    };
    // Sets zero from the result and clears carry; no other flags are kept.
    const auto logic = [&](std::uint8_t value) {
        a_ = value;
        zero_ = a_ == 0;
        carry_ = false;
    };
    // Carry is the borrow: A=05h minus 07h gives -2, so carry is set and A becomes FEh; cp passes
    // store=false.
    const auto subtract = [&](int subtrahend, bool store) {
        const int result = a_ - subtrahend;
        zero_ = (result & 0xFF) == 0;
        carry_ = result < 0;
        if (store) a_ = static_cast<std::uint8_t>(result);
    };
    const auto jumpIf = [&](bool taken) {
        const std::uint16_t to = Fetch16();
        if (taken) pc_ = to;
        // A JP costs 10 T-states whether or not it is taken.
        t = 10;
    };
    const auto relativeIf = [&](bool taken) {
        const std::int8_t by = Offset(Fetch());
        if (taken) pc_ = static_cast<std::uint16_t>(pc_ + by);
        // The displacement counts from the byte after it, because pc_ has already passed the
        // operand.
        t = taken ? 12 : 7;
    };
    switch (op) {
        case 0x00: t = 4; break;                                                                 // nop
        case 0x01: c_ = Fetch(), b_ = Fetch(), t = 10; break;                                    // ld bc,nn
        case 0x03: setPair(b_, c_, static_cast<std::uint16_t>(pair(b_, c_) + 1)), t = 6; break;  // inc bc
        case 0x04: ++b_, zero_ = b_ == 0, t = 4; break;                                          // inc b
        case 0x06: b_ = Fetch(), t = 7; break;                                                   // ld b,n
        case 0x09: {                                                                             // add hl,bc
            // Summed as int so that the carry out of bit 15 shows: FFFFh+1 gives 10000h, so HL
            // becomes 0 and carry is set.
            const int sum = pair(h_, l_) + pair(b_, c_);
            setPair(h_, l_, static_cast<std::uint16_t>(sum));
            carry_ = sum > 0xFFFF;
            t = 11;
            break;
        }
        case 0x0E: c_ = Fetch(), t = 7; break;                                                               // ld c,n
        case 0x0F: carry_ = (a_ & 1) != 0, a_ = static_cast<std::uint8_t>(a_ >> 1 | a_ << 7), t = 4; break;  // rrca
        // B is decremented before the test, and the cost is lifted from 12/7 to 13/8 T-states;
        // DJNZ leaves zero_ as it was.
        case 0x10: relativeIf(--b_ != 0), t = t == 12 ? 13 : 8; break;                                       // djnz
        case 0x11: e_ = Fetch(), d_ = Fetch(), t = 10; break;                                                // ld de,nn
        case 0x17: {                                                                                         // rla
            const bool out = (a_ & 0x80) != 0;
            a_ = static_cast<std::uint8_t>(a_ << 1 | (carry_ ? 1 : 0));
            carry_ = out;
            t = 4;
            break;
        }
        case 0x18: relativeIf(true); break;                                                      // jr
        case 0x1B: setPair(d_, e_, static_cast<std::uint16_t>(pair(d_, e_) - 1)), t = 6; break;  // dec de
        case 0x20: relativeIf(!zero_); break;                                                    // jr nz
        case 0x21: l_ = Fetch(), h_ = Fetch(), t = 10; break;                                    // ld hl,nn
        case 0x23: setPair(h_, l_, static_cast<std::uint16_t>(pair(h_, l_) + 1)), t = 6; break;  // inc hl
        case 0x26: h_ = Fetch(), t = 7; break;                                                   // ld h,n
        case 0x28: relativeIf(zero_); break;                                                     // jr z
        case 0x32: Write(Fetch16(), a_), t = 13; break;                                          // ld (nn),a
        case 0x3A: a_ = Read(Fetch16()), t = 13; break;                                          // ld a,(nn)
        case 0x3C: ++a_, zero_ = a_ == 0, t = 4; break;                                          // inc a
        case 0x3E: a_ = Fetch(), t = 7; break;                                                   // ld a,n
        case 0x4F: c_ = a_, t = 4; break;                                                        // ld c,a
        // With interrupts off, HALT costs 4 T-states and the run goes on at the next byte.
        case 0x76: halted_ = interrupts_, t = 4; break;                                          // halt
        case 0x78: a_ = b_, t = 4; break;                                                        // ld a,b
        case 0x7A: a_ = d_, t = 4; break;                                                        // ld a,d
        case 0x7E: a_ = Read(pair(h_, l_)), t = 7; break;                                        // ld a,(hl)
        case 0xAF: logic(0), t = 4; break;                                                       // xor a
        case 0xB1: logic(a_ | c_), t = 4; break;                                                 // or c
        case 0xB3: logic(a_ | e_), t = 4; break;                                                 // or e
        case 0xC2: jumpIf(!zero_); break;                                                        // jp nz
        case 0xC3: jumpIf(true); break;                                                          // jp
        case 0xC9:                                                                               // ret
            // Stack bytes go straight to memory_, bypassing the bank and the write filter; sp_
            // starts at F000h, in page 3.
            pc_ = pair(memory_[static_cast<std::uint16_t>(sp_ + 1)], memory_[sp_]);
            sp_ = static_cast<std::uint16_t>(sp_ + 2);
            t = 10;
            break;
        case 0xCA: jumpIf(zero_); break;  // jp z
        case 0xCD: {                      // call
            const std::uint16_t to = Fetch16();
            t = 17;
            // A BIOS call costs its 17 T-states but pushes nothing, and execution goes on after
            // the operand.
            if (to < kPage1) break;  // the BIOS: done at once
            sp_ = static_cast<std::uint16_t>(sp_ - 2);
            memory_[sp_] = static_cast<std::uint8_t>(pc_);
            memory_[static_cast<std::uint16_t>(sp_ + 1)] = static_cast<std::uint8_t>(pc_ >> 8);
            pc_ = to;
            break;
        }
        // The recorded cycle is cycles_ before this instruction's own cost is added.
        case 0xD3: writes_.push_back({cycles_, Fetch(), a_}), t = 11; break;  // out (n),a
        case 0xD6: subtract(Fetch(), true), t = 7; break;                     // sub n
        case 0xDA: jumpIf(carry_); break;                                     // jp c
        // The carry joins the subtrahend: A=00h, n=00h with carry set gives -1, so A becomes FFh
        // and carry stays set.
        case 0xDE: subtract(Fetch() + (carry_ ? 1 : 0), true), t = 7; break;  // sbc a,n
        case 0xE6: logic(a_ & Fetch()), t = 7; break;                         // and n
        case 0xF3: interrupts_ = false, t = 4; break;                         // di
        case 0xFB: interrupts_ = true, t = 4; break;                          // ei
        case 0xFE: subtract(Fetch(), false), t = 7; break;                    // cp n
        case 0xED: {
            const std::uint8_t next = Fetch();
            // The prefix and the second opcode are both M1 fetches.
            m1 = 2;
            if (next != 0xB0) throw std::runtime_error("unknown instruction ED " + std::to_string(next));
            // ldir
            Write(pair(d_, e_), Read(pair(h_, l_)));
            setPair(h_, l_, static_cast<std::uint16_t>(pair(h_, l_) + 1));
            setPair(d_, e_, static_cast<std::uint16_t>(pair(d_, e_) + 1));
            setPair(b_, c_, static_cast<std::uint16_t>(pair(b_, c_) - 1));
            t = 16;
            // While BC is non-zero, pc_ goes back to the ED byte so that each byte is its own
            // Step. With BC=3 the copy costs 23+23+18 = 64 cycles, and a starting BC of 0 copies
            // 65536 bytes.
            if (pair(b_, c_) != 0) {
                pc_ = at;
                t = 21;
            }
            break;
        }
        default: {
            char text[64];
            std::snprintf(text, sizeof text, "unknown instruction %02X at %04X", op, at);
            throw std::runtime_error(text);
        }
    }
    // ld a,n adds 7+1 = 8 cycles, and a repeating LDIR step adds 21+2 = 23.
    cycles_ += t + m1 * kM1Wait;
}

}  // namespace varnolt::testing
