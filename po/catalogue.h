// The Japanese catalogue (ja.po) compiled into the program, read as gettext reads it: for
// the Windows build, which has no gettext.
#pragma once

#include <cstddef>

namespace varnolt {

// Looks texts up in a compiled catalogue (GNU .mo bytes, little-endian as msgfmt writes
// them here). Unusable bytes make a catalogue that translates nothing.
class Catalogue {
public:
    Catalogue(const unsigned char* bytes, std::size_t size);
    // The translation of english, or english itself where the catalogue has none.
    const char* Translated(const char* english) const;

private:
    const unsigned char* bytes_;
    std::size_t size_;
    std::size_t count_ = 0;
    std::size_t originals_ = 0;
    std::size_t translations_ = 0;
    // The entry's text (length, then offset) if it lies inside the bytes, else null.
    const char* TextAt(std::size_t table, std::size_t index) const;
};

// The catalogue made from po/ja.po.
const Catalogue& JapaneseCatalogue();

}  // namespace varnolt
