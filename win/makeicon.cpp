// Writes the Windows program's icon file (varnolt.ico) from the Qt dialog's drawn icon:
// 16, 32 and 48 pixels, each in 16 colours, 256 colours and true colour. A Linux program,
// run by scripts/windows-icon; the .ico it writes is committed.
#include <QColor>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "appicon.h"

namespace {

// Writes the low byte first, as icon and bitmap headers are little-endian: 0x0130 becomes 0x30,
// then 0x01.
void Put16(std::vector<std::uint8_t>& out, unsigned value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Writes a little-endian 32-bit value as two halves, the low half first.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    Put16(out, value & 0xffffu);
    Put16(out, value >> 16);
}

// The 16 colours of a 16-colour display: what such an image is shown with.
QList<QRgb> StandardSixteen() {
    return {qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
            qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
            qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
            qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
}

// One image of the icon file: a BITMAPINFOHEADER with the height doubled, the palette,
// the colour rows and the transparency mask, both bottom-up, rows padded to 4 bytes.
std::vector<std::uint8_t> IconImage(const QImage& drawn, int bits) {
    // The ARGB32 form lets pixel() return alpha. The width is used for both dimensions below, so
    // the image is treated as square.
    const QImage argb = drawn.convertToFormat(QImage::Format_ARGB32);
    const int size = argb.width();
    // Palette images have only opaque and transparent pixels: half-covered edges decide.
    QImage opaque(size, size, QImage::Format_RGB32);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const QRgb pixel = argb.pixel(x, y);
            // Pixels with alpha of 128 or more become fully opaque. The rest become black, which
            // the mask written later hides.
            opaque.setPixel(x, y, qAlpha(pixel) >= 128 ? (pixel | 0xff000000u) : qRgb(0, 0, 0));
        }
    }
    QImage indexed;
    QList<QRgb> palette;
    if (bits == 4) {
        // Maps each pixel to the fixed 16-colour table without error diffusion. The palette
        // repeats the same table, so the written indices refer to it.
        indexed = opaque.convertToFormat(QImage::Format_Indexed8, StandardSixteen(), Qt::ThresholdDither);
        palette = StandardSixteen();
    } else if (bits == 8) {
        // Qt picks up to 256 colours. The table is padded to 256 entries so its length matches the
        // 1 << 8 colour count in the header.
        indexed = opaque.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
        palette = indexed.colorTable();
        while (palette.size() < 256) palette.push_back(qRgb(0, 0, 0));
    }

    std::vector<std::uint8_t> out;
    // Rounds the row length up to a multiple of 4 bytes: 16 pixels at 4 bits give ((64 + 31) / 32)
    // * 4 = 8 bytes, and 48 pixels at 32 bits give 192.
    const int rowBytes = ((size * bits + 31) / 32) * 4;
    // The mask uses one bit per pixel and the same padding: 48 pixels give ((48 + 31) / 32) * 4 =
    // 8 bytes.
    const int maskBytes = ((size + 31) / 32) * 4;
    Put32(out, 40);
    Put32(out, static_cast<std::uint32_t>(size));
    // The height is doubled because the data holds the colour rows followed by the mask rows.
    Put32(out, static_cast<std::uint32_t>(size * 2));
    Put16(out, 1);
    Put16(out, static_cast<unsigned>(bits));
    Put32(out, 0);  // no compression
    // The image size covers both colour and mask data: 32 pixels at 8 bits give (32 + 4) * 32 =
    // 1152 bytes.
    Put32(out, static_cast<std::uint32_t>((rowBytes + maskBytes) * size));
    Put32(out, 0);
    Put32(out, 0);
    // Colours used: 16 or 256 for palette images, 0 for true colour, which writes no palette.
    Put32(out, bits <= 8 ? (1u << bits) : 0);
    Put32(out, 0);
    // Each palette entry is blue, green, red and a zero byte. For 32 bits the list is empty, so
    // nothing is written.
    for (const QRgb colour : palette) {
        out.push_back(static_cast<std::uint8_t>(qBlue(colour)));
        out.push_back(static_cast<std::uint8_t>(qGreen(colour)));
        out.push_back(static_cast<std::uint8_t>(qRed(colour)));
        out.push_back(0);
    }
    // The rows are bottom-up, so the last image row is written first.
    for (int y = size - 1; y >= 0; --y) {
        std::vector<std::uint8_t> row(static_cast<std::size_t>(rowBytes), 0);
        for (int x = 0; x < size; ++x) {
            if (bits == 32) {
                const QRgb pixel = argb.pixel(x, y);
                row[x * 4] = static_cast<std::uint8_t>(qBlue(pixel));
                row[x * 4 + 1] = static_cast<std::uint8_t>(qGreen(pixel));
                row[x * 4 + 2] = static_cast<std::uint8_t>(qRed(pixel));
                // True colour keeps the drawn alpha, so soft edges survive. Only the palette
                // images go through the 128 threshold.
                row[x * 4 + 3] = static_cast<std::uint8_t>(qAlpha(pixel));
            } else if (bits == 8) {
                row[x] = static_cast<std::uint8_t>(indexed.pixelIndex(x, y));
            } else {
                // Packs two pixels per byte, with the even-numbered pixel in the high nibble.
                row[x / 2] |= static_cast<std::uint8_t>(indexed.pixelIndex(x, y) << (x % 2 == 0 ? 4 : 0));
            }
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    for (int y = size - 1; y >= 0; --y) {
        std::vector<std::uint8_t> row(static_cast<std::size_t>(maskBytes), 0);
        for (int x = 0; x < size; ++x) {
            // A set bit marks a transparent pixel, and the leftmost pixel of each byte is the top
            // bit. It uses the same 128 threshold as the black fill above.
            if (qAlpha(argb.pixel(x, y)) < 128) row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    // Takes exactly one argument, the output path; any other count exits with 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: makeicon OUTPUT.ico\n");
        return 2;
    }
    const QIcon icon = varnolt::app::MakeApplicationIcon();
    struct Entry {
        int size;
        int bits;
        std::vector<std::uint8_t> image;
    };
    std::vector<Entry> entries;
    // Builds nine entries, ordered by depth and then by size; the directory and the data both
    // follow this order.
    for (const int bits : {4, 8, 32}) {
        for (const int size : {16, 32, 48}) {
            entries.push_back({size, bits, IconImage(icon.pixmap(size, size).toImage(), bits)});
        }
    }
    std::vector<std::uint8_t> file;
    Put16(file, 0);
    Put16(file, 1);  // an icon
    Put16(file, static_cast<unsigned>(entries.size()));
    // Image data begins after the 6-byte header and one 16-byte directory entry per image: 6 + 16
    // * 9 = 150.
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(entries.size());
    for (const Entry& entry : entries) {
        // Width and height take one byte each; 16, 32 and 48 all fit.
        file.push_back(static_cast<std::uint8_t>(entry.size));
        file.push_back(static_cast<std::uint8_t>(entry.size));
        file.push_back(entry.bits == 4 ? 16 : 0);  // colours, 0 for 256 and more
        file.push_back(0);
        Put16(file, 1);
        Put16(file, static_cast<unsigned>(entry.bits));
        // Records each image's byte count and current offset, then advances the offset by that
        // count, so the images lie back to back.
        Put32(file, static_cast<std::uint32_t>(entry.image.size()));
        Put32(file, offset);
        offset += static_cast<std::uint32_t>(entry.image.size());
    }
    // Appends the images in directory order, which is what makes the recorded offsets correct.
    for (const Entry& entry : entries) file.insert(file.end(), entry.image.begin(), entry.image.end());
    QFile output(QString::fromLocal8Bit(argv[1]));
    // Exits with 1 if the file cannot be opened or fewer bytes are written than the data holds.
    if (!output.open(QIODevice::WriteOnly) ||
        output.write(reinterpret_cast<const char*>(file.data()), static_cast<qint64>(file.size())) !=
            static_cast<qint64>(file.size())) {
        std::fprintf(stderr, "makeicon: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
