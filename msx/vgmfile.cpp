#include "vgmfile.h"

#include <algorithm>
#include <array>

namespace varnolt::msx {

namespace {

constexpr std::uint32_t kVersion = 0x150;
constexpr std::size_t kHeaderSize = 0x40;
constexpr std::uint8_t kWriteYm2413 = 0x51;
constexpr std::uint8_t kWait = 0x61;      // then 16 bits of samples
constexpr std::uint8_t kWaitTick = 0x62;  // 735 samples, a sixtieth
constexpr std::uint8_t kEnd = 0x66;

void PutLittle(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i) & 0xFF);
}

void AppendLittle(std::string& bytes, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
}

std::uint32_t Little(const std::string& bytes, std::size_t at, int size = 4) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

void AppendWait(std::string& bytes, std::int64_t samples) {
    while (samples > 0) {
        if (samples == kSamplesPerTick) {
            bytes.push_back(static_cast<char>(kWaitTick));
            return;
        }
        if (samples <= 16) {  // 0x70 + n waits n + 1 samples
            bytes.push_back(static_cast<char>(0x70 + samples - 1));
            return;
        }
        const std::int64_t part = std::min<std::int64_t>(samples, 0xFFFF);
        bytes.push_back(static_cast<char>(kWait));
        AppendLittle(bytes, static_cast<std::uint32_t>(part), 2);
        samples -= part;
    }
}

// UTF-8 to UTF-16LE, then the terminating zero; what is not UTF-8 becomes U+FFFD.
void AppendUtf16(std::string& bytes, const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<std::uint8_t>(text[i]);
        const int length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
        std::uint32_t code = 0xFFFD;
        bool whole = length > 0 && i + static_cast<std::size_t>(length) <= text.size();
        if (whole) {
            code = length == 1 ? lead : lead & (0x7F >> length);
            for (int k = 1; k < length; ++k) {
                const auto next = static_cast<std::uint8_t>(text[i + static_cast<std::size_t>(k)]);
                whole = whole && (next >> 6) == 2;
                code = code << 6 | (next & 0x3F);
            }
        }
        if (!whole || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) code = 0xFFFD;
        i += whole ? static_cast<std::size_t>(length) : 1;
        if (code >= 0x10000) {
            code -= 0x10000;
            AppendLittle(bytes, 0xD800 + (code >> 10), 2);
            AppendLittle(bytes, 0xDC00 + (code & 0x3FF), 2);
        } else {
            AppendLittle(bytes, code, 2);
        }
    }
    AppendLittle(bytes, 0, 2);
}

std::string Utf8OfUtf16(const std::string& bytes, std::size_t& at, std::size_t end) {
    std::string text;
    while (at + 1 < end) {
        std::uint32_t code = Little(bytes, at, 2);
        at += 2;
        if (code == 0) break;
        if (code >= 0xD800 && code < 0xDC00 && at + 1 < end) {
            code = 0x10000 + ((code - 0xD800) << 10) + (Little(bytes, at, 2) - 0xDC00);
            at += 2;
        }
        if (code < 0x80) {
            text.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            text.push_back(static_cast<char>(0xC0 | code >> 6));
            text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            text.push_back(static_cast<char>(0xE0 | code >> 12));
            text.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
            text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            text.push_back(static_cast<char>(0xF0 | code >> 18));
            text.push_back(static_cast<char>(0x80 | (code >> 12 & 0x3F)));
            text.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
            text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
    return text;
}

}  // namespace

std::string VgmFileOfStream(const RegisterStream& stream, const VgmTags& tags) {
    std::string bytes(kHeaderSize, '\0');
    bytes.replace(0, 4, "Vgm ");
    PutLittle(bytes, 0x08, kVersion);
    PutLittle(bytes, 0x10, kChipClock);
    PutLittle(bytes, 0x18, static_cast<std::uint32_t>(stream.endSample));
    PutLittle(bytes, 0x34, static_cast<std::uint32_t>(kHeaderSize - 0x34));

    std::int64_t now = 0;
    for (const RegisterWrite& write : stream.writes) {
        AppendWait(bytes, write.sample - now);
        now = std::max(now, write.sample);
        bytes.push_back(static_cast<char>(kWriteYm2413));
        bytes.push_back(static_cast<char>(write.reg));
        bytes.push_back(static_cast<char>(write.value));
    }
    AppendWait(bytes, stream.endSample - now);
    bytes.push_back(static_cast<char>(kEnd));

    // GD3: track, game, system and author, each in English and Japanese; date, creator, notes.
    const std::size_t gd3 = bytes.size();
    PutLittle(bytes, 0x14, static_cast<std::uint32_t>(gd3 - 0x14));
    bytes += "Gd3 ";
    AppendLittle(bytes, 0x100, 4);
    AppendLittle(bytes, 0, 4);  // the length of the texts, filled in below
    const std::array<const std::string*, 11> texts = {&tags.title, nullptr, nullptr, nullptr,       nullptr,    nullptr,
                                                      nullptr,     nullptr, nullptr, &tags.creator, &tags.notes};
    const std::string none;
    for (const std::string* text : texts) AppendUtf16(bytes, text ? *text : none);
    PutLittle(bytes, gd3 + 8, static_cast<std::uint32_t>(bytes.size() - gd3 - 12));
    PutLittle(bytes, 0x04, static_cast<std::uint32_t>(bytes.size() - 4));
    return bytes;
}

VgmContents ReadVgmFile(const std::string& bytes) {
    VgmContents contents;
    if (bytes.size() < kHeaderSize || bytes.compare(0, 4, "Vgm ") != 0) {
        contents.problem = "not a VGM file";
        return contents;
    }
    contents.version = Little(bytes, 0x08);
    contents.ym2413Clock = Little(bytes, 0x10);
    contents.totalSamples = Little(bytes, 0x18);
    const std::uint32_t dataOffset = contents.version >= 0x150 ? Little(bytes, 0x34) : 0;
    std::size_t at = dataOffset == 0 ? kHeaderSize : 0x34 + static_cast<std::size_t>(dataOffset);
    std::int64_t now = 0;
    bool ended = false;
    while (!ended && at < bytes.size()) {
        const auto command = static_cast<std::uint8_t>(bytes[at++]);
        if (command == kWriteYm2413 && at + 2 <= bytes.size()) {
            contents.stream.writes.push_back(
                {now, static_cast<std::uint8_t>(bytes[at]), static_cast<std::uint8_t>(bytes[at + 1])});
            at += 2;
        } else if (command == kWait && at + 2 <= bytes.size()) {
            now += Little(bytes, at, 2);
            at += 2;
        } else if (command == kWaitTick) {
            now += kSamplesPerTick;
        } else if (command == 0x63) {
            now += 882;
        } else if (command >= 0x70 && command <= 0x7F) {
            now += command - 0x70 + 1;
        } else if (command == kEnd) {
            ended = true;
        } else {
            contents.problem = "unexpected command " + std::to_string(command) + " at byte " + std::to_string(at - 1);
            return contents;
        }
    }
    if (!ended) contents.problem = "no end mark";
    contents.stream.endSample = now;
    const std::uint32_t gd3Offset = Little(bytes, 0x14);
    if (gd3Offset != 0) {
        std::size_t tag = 0x14 + static_cast<std::size_t>(gd3Offset);
        if (tag + 12 > bytes.size() || bytes.compare(tag, 4, "Gd3 ") != 0) {
            contents.problem = "no GD3 tag where the header says";
            return contents;
        }
        const std::size_t end = std::min(bytes.size(), tag + 12 + Little(bytes, tag + 8));
        tag += 12;
        while (tag < end) contents.gd3.push_back(Utf8OfUtf16(bytes, tag, end));
    }
    return contents;
}

}  // namespace varnolt::msx
