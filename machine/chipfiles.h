// The files made for the chip, by the marks that tell them apart: what the exports write
// and what the engine's file kinds recognise, stated once for both.
#pragma once

#include <cstddef>
#include <string_view>

namespace varnolt::msx {

// A VGM file begins with its ident.
namespace vgm {
inline constexpr std::string_view kIdentText = "Vgm ";
}  // namespace vgm

// An MSX cartridge begins with its ID, and its size comes in whole 8 KB pages (the banks of
// the 8 KB mappers), which is how another program's cartridge is known too. The ASCII16
// mapper of rom's images switches 16 KB banks, so an image of whole banks is one of whole
// pages.
inline constexpr std::string_view kCartridgeId = "AB";
inline constexpr std::size_t kCartridgePageBytes = 0x2000;
inline constexpr std::size_t kRomBankBytes = 0x4000;
static_assert(kRomBankBytes % kCartridgePageBytes == 0);

}  // namespace varnolt::msx
