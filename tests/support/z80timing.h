// Runs Z80 code as an MSX times it, to check a player's cycle counts: the Z80's T-states
// plus one wait state in every opcode fetch (M1), two for a prefixed instruction. Only the
// instructions the cartridge players use are known; any other stops the run. Calls below
// 4000h (the BIOS) return at once. Memory is flat, but for an ASCII16 mapper: a write to
// 7000h-77FFh selects the bank that reads at 8000h-BFFFh.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace varnolt::testing {

struct PortWrite {
    std::int64_t cycle = 0;  // at the start of the OUT
    std::uint8_t port = 0;
    std::uint8_t value = 0;
};

class Z80Timing {
public:
    // bank(n) gives bank n's 16 KB as they read at 8000h.
    using BankFunction = std::function<std::uint8_t(int bank, std::uint16_t offset)>;

    Z80Timing(const std::vector<std::uint8_t>& page1, BankFunction bank);

    // Runs from address until a HALT with interrupts on, or limit instructions;
    // throws std::runtime_error for an instruction it does not know.
    void Run(std::uint16_t address, std::int64_t limit);

    const std::vector<PortWrite>& Writes() const { return writes_; }
    std::int64_t Cycles() const { return cycles_; }

private:
    std::uint8_t Read(std::uint16_t address) const;
    void Write(std::uint16_t address, std::uint8_t value);
    std::uint8_t Fetch() { return Read(pc_++); }
    std::uint16_t Fetch16();
    void Step();

    std::vector<std::uint8_t> memory_;
    BankFunction bank_;
    int selected_ = 0;
    std::vector<PortWrite> writes_;
    std::int64_t cycles_ = 0;
    std::uint16_t pc_ = 0, sp_ = 0xF000;
    std::uint8_t a_ = 0, b_ = 0, c_ = 0, d_ = 0, e_ = 0, h_ = 0, l_ = 0;
    bool zero_ = false, carry_ = false, interrupts_ = false, halted_ = false;
};

}  // namespace varnolt::testing
