/*
 * Reads a GNU .mo catalogue in place, from bytes compiled into the program. The constructor checks
 * the header and the bounds of the two string tables, TextAt checks each entry it reads, and
 * Translated binary-searches the sorted originals. A failed check leaves the count at zero or
 * returns the english text, so bad bytes translate nothing instead of reading outside them.
 */
#include "catalogue.h"

#include <cstdint>
#include <cstring>

namespace varnolt {

extern const unsigned char kJapaneseCatalogue[];
extern const std::size_t kJapaneseCatalogueSize;

namespace {

constexpr std::uint32_t kMagic = 0x950412de;
constexpr std::size_t kHeaderBytes = 28;

// A little-endian 32-bit word at byte at. The size and table checks keep at + 4 within the bytes.
std::uint32_t Word(const unsigned char* bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

}  // namespace

Catalogue::Catalogue(const unsigned char* bytes, std::size_t size) : bytes_(bytes), size_(size) {
    // The magic number and revision 0 open the header. On a mismatch count_ stays 0, and
    // Translated's search takes no steps.
    if (size < kHeaderBytes || Word(bytes, 0) != kMagic || Word(bytes, 4) != 0) return;
    const std::size_t count = Word(bytes, 8);
    const std::size_t originals = Word(bytes, 12);
    const std::size_t translations = Word(bytes, 16);
    // Each table holds count pairs of 32-bit words.
    if (count > size / 8 || originals > size - count * 8 || translations > size - count * 8) return;
    count_ = count;
    originals_ = originals;
    translations_ = translations;
}

const char* Catalogue::TextAt(std::size_t table, std::size_t index) const {
    const std::size_t length = Word(bytes_, table + index * 8);
    const std::size_t offset = Word(bytes_, table + index * 8 + 4);
    // msgfmt ends every text with a NUL, which the length leaves out.
    if (offset >= size_ || length >= size_ - offset || bytes_[offset + length] != 0) return nullptr;
    return reinterpret_cast<const char*>(bytes_ + offset);
}

const char* Catalogue::Translated(const char* english) const {
    // The originals are sorted by their bytes, as strcmp orders them.
    std::size_t low = 0;
    std::size_t high = count_;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        const char* original = TextAt(originals_, middle);
        if (original == nullptr) return english;
        const int order = std::strcmp(english, original);
        if (order == 0) {
            const char* translation = TextAt(translations_, middle);
            // An empty translation counts as none.
            return translation == nullptr || *translation == '\0' ? english : translation;
        }
        if (order < 0) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return english;
}

const Catalogue& JapaneseCatalogue() {
    // Built once, on the first call; C++ makes that initialisation thread-safe.
    static const Catalogue catalogue(kJapaneseCatalogue, kJapaneseCatalogueSize);
    return catalogue;
}

}  // namespace varnolt
