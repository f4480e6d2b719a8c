#include "vgmfile.h"

#include <algorithm>
#include <array>

#include "ym2413.h"

namespace varnolt::msx {

namespace {

using namespace vgm;

void PutLittle(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i) & 0xFF);
}

void AppendLittle(std::string& bytes, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
}

void AppendWait(std::string& bytes, std::int64_t samples) {
    while (samples > 0) {
        if (samples == kSamplesPerTick) {
            bytes.push_back(static_cast<char>(kWaitSixtieth));
            return;
        }
        if (samples <= kLongestShortWait) {
            bytes.push_back(static_cast<char>(kWaitShort + samples - 1));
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

}  // namespace

std::string VgmFileOfStream(const RegisterStream& stream, const VgmTags& tags) {
    bool withPsg = false;
    for (const RegisterWrite& write : stream.writes) {
        RequireMsxSoundWrite(write);
        withPsg = withPsg || write.chip == Chip::Psg;
    }
    const std::size_t headerSize = withPsg ? kHeaderSizeWithAy8910 : kHeaderSize;
    std::string bytes(headerSize, '\0');
    bytes.replace(kIdent, kIdentText.size(), kIdentText);
    PutLittle(bytes, kVersion, withPsg ? kWrittenVersionWithAy8910 : kWrittenVersion);
    PutLittle(bytes, kYm2413Clock, ym2413::kClock);
    PutLittle(bytes, kTotalSamples, static_cast<std::uint32_t>(stream.endSample));
    PutLittle(bytes, kDataOffset, static_cast<std::uint32_t>(headerSize - kDataOffset));
    if (withPsg) {
        PutLittle(bytes, kAy8910Clock, kMsxAy8910Clock);
        bytes[kAy8910Type] = static_cast<char>(kAy8910TypeAy8910);
        bytes[kAy8910Flags] = static_cast<char>(kAy8910DefaultFlags);
    }

    std::int64_t now = 0;
    for (const RegisterWrite& write : stream.writes) {
        AppendWait(bytes, write.sample - now);
        now = std::max(now, write.sample);
        bytes.push_back(static_cast<char>(write.chip == Chip::Psg ? kWriteAy8910 : kWriteYm2413));
        bytes.push_back(static_cast<char>(write.reg));
        bytes.push_back(static_cast<char>(write.value));
    }
    AppendWait(bytes, stream.endSample - now);
    bytes.push_back(static_cast<char>(kEnd));

    // GD3: track, game, system and author, each in English and Japanese; date, creator, notes.
    const std::size_t gd3 = bytes.size();
    PutLittle(bytes, kGd3Offset, static_cast<std::uint32_t>(gd3 - kGd3Offset));
    bytes += kGd3IdentText;
    AppendLittle(bytes, kGd3WrittenVersion, 4);
    AppendLittle(bytes, 0, 4);  // the length of the texts, filled in below
    const std::array<const std::string*, kGd3TextCount> texts = {&tags.title, nullptr,       nullptr,    nullptr,
                                                                 nullptr,     nullptr,       nullptr,    nullptr,
                                                                 nullptr,     &tags.creator, &tags.notes};
    const std::string none;
    for (const std::string* text : texts) AppendUtf16(bytes, text ? *text : none);
    PutLittle(bytes, gd3 + kGd3TextsLength, static_cast<std::uint32_t>(bytes.size() - gd3 - kGd3HeaderSize));
    PutLittle(bytes, kEndOfFile, static_cast<std::uint32_t>(bytes.size() - kEndOfFile));
    return bytes;
}

}  // namespace varnolt::msx
