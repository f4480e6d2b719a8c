// The compiled-in catalogue answers as gettext does, and bytes that are no catalogue
// translate nothing rather than being read out of bounds.
#include "catalogue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using varnolt::Catalogue;
using varnolt::JapaneseCatalogue;

TEST(Catalogue, TranslatesWhatJaPoTranslatesAndKeepsTheRest) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"done", "終了しました"},
        {"no such file", "ファイルが見つかりません"},
        {"%1 → %2: done", "%1 → %2: 終了しました"},
        {"no command given", "コマンドがありません"},
        {"not in the catalogue", "not in the catalogue"},
        {"don", "don"},      // a prefix of an entry
        {"donee", "donee"},  // an entry is a prefix of it
    };
    for (const auto& [english, japanese] : cases) {
        EXPECT_EQ(JapaneseCatalogue().Translated(english.c_str()), japanese) << english;
    }
}

// A catalogue of one entry, "a" -> "b", as msgfmt lays it out.
std::vector<unsigned char> OneEntry() {
    std::vector<unsigned char> bytes(28 + 16 + 4, 0);
    auto word = [&](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
    };
    word(0, 0x950412de);
    word(8, 1);    // entries
    word(12, 28);  // the originals' table
    word(16, 36);  // the translations' table
    word(28, 1);
    word(32, 44);
    word(36, 1);
    word(40, 46);
    std::memcpy(bytes.data() + 44, "a\0b\0", 4);
    return bytes;
}

TEST(Catalogue, BytesThatAreNoCatalogueTranslateNothing) {
    const std::vector<unsigned char> good = OneEntry();
    EXPECT_STREQ(Catalogue(good.data(), good.size()).Translated("a"), "b");

    std::vector<unsigned char> cut(good.begin(), good.begin() + 45);  // "a" without its NUL
    EXPECT_STREQ(Catalogue(cut.data(), cut.size()).Translated("a"), "a");
    std::vector<unsigned char> farOffset = good;
    farOffset[33] = 0x7f;  // the original's offset far past the end
    EXPECT_STREQ(Catalogue(farOffset.data(), farOffset.size()).Translated("a"), "a");
    std::vector<unsigned char> manyEntries = good;
    manyEntries[11] = 0x7f;  // more entries than the bytes can hold
    EXPECT_STREQ(Catalogue(manyEntries.data(), manyEntries.size()).Translated("a"), "a");
    std::vector<unsigned char> wrongMagic = good;
    wrongMagic[0] = 0;
    EXPECT_STREQ(Catalogue(wrongMagic.data(), wrongMagic.size()).Translated("a"), "a");
    EXPECT_STREQ(Catalogue(good.data(), 10).Translated("a"), "a");
}

}  // namespace
