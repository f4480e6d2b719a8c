// The picture's layout at every length, title and language: no text meets another, the
// plot or the page's edge; a long sound widens the picture, then merges its columns.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "catalogue.h"
#include "conversion.h"
#include "fixtures.h"
#include "plotaxes.h"
#include "plotsvg.h"
#include "svgwriter.h"
#include "translation.h"
#include "worktables.h"

namespace {

using varnolt::testing::AnalysisFileBuilder;
namespace plot = varnolt::plot;

struct Box {
    double left, top, right, bottom;
    std::string text;
    bool Meets(const Box& other) const {
        return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
    }
};

std::ostream& operator<<(std::ostream& out, const Box& box) {
    return out << "'" << box.text << "' [" << box.left << ", " << box.top << " .. " << box.right << ", " << box.bottom
               << "]";
}

std::string Unescaped(std::string text) {
    static const std::pair<const char*, const char*> kEntities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto& [entity, character] : kEntities) {
        for (std::size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1)) {
            text.replace(at, std::string(entity).size(), character);
        }
    }
    return text;
}

double Attribute(const std::string& attributes, const std::string& name, double fallback) {
    const std::regex pattern("(^|\\s)" + name + "=\"(-?[0-9.]+)\"");
    std::smatch match;
    return std::regex_search(attributes, match, pattern) ? std::stod(match[2]) : fallback;
}

// Each <text> as far as it may reach, by the layout's own estimate of its width and height;
// the rotated axis name turned with it.
std::vector<Box> TextBoxes(const std::string& svg) {
    static const std::regex kText(R"re(<text([^>]*)>([^<]*)</text>)re");
    static const std::regex kTranslateRotate(R"re(transform="translate\(([-0-9.]+) ([-0-9.]+)\) rotate\(-90\)")re");
    std::vector<Box> boxes;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), kText); it != std::sregex_iterator(); ++it) {
        const std::string attributes = (*it)[1];
        const std::string text = Unescaped((*it)[2]);
        const double size = Attribute(attributes, "font-size", 13);
        const bool bold = attributes.find("font-weight=\"bold\"") != std::string::npos;
        const double width = plot::TextWidth(text, size, bold);
        double left = 0;
        if (attributes.find("text-anchor=\"middle\"") != std::string::npos) left = -width / 2;
        if (attributes.find("text-anchor=\"end\"") != std::string::npos) left = -width;
        const double above = plot::kTextAscent * size;
        const double below = plot::kTextDescent * size;
        std::smatch turned;
        if (std::regex_search(attributes, turned, kTranslateRotate)) {
            // rotate(-90) takes (u, v) to (v, -u).
            const double x = std::stod(turned[1]);
            const double y = std::stod(turned[2]);
            boxes.push_back({x - above, y - (left + width), x + below, y - left, text});
        } else {
            const double x = Attribute(attributes, "x", NAN);
            const double y = Attribute(attributes, "y", NAN);
            boxes.push_back({x + left, y - above, x + left + width, y + below, text});
        }
    }
    return boxes;
}

struct Page {
    double width, height;
    Box plot;
};

Page PageOf(const std::string& svg) {
    std::smatch match;
    EXPECT_TRUE(std::regex_search(svg, match, std::regex(R"re(<svg [^>]*width="(\d+)" height="(\d+)")re")));
    Page page{std::stod(match[1]), std::stod(match[2]), {}};
    EXPECT_TRUE(std::regex_search(
        svg, match,
        std::regex(
            R"re(<rect x="([0-9.]+)" y="([0-9.]+)" width="([0-9.]+)" height="([0-9.]+)" fill="none" stroke="#666"/>)re")));
    page.plot = {std::stod(match[1]), std::stod(match[2]), std::stod(match[1]) + std::stod(match[3]),
                 std::stod(match[2]) + std::stod(match[4]), "the plot"};
    return page;
}

// frames of 1/30 s whose eight partials glide over ten octaves, below O1 to above O8, each
// at its own pace and loudness: notes and dots everywhere, and the hatched bands.
std::string SweepingFile(int frames) {
    AnalysisFileBuilder builder;
    for (int f = 0; f < frames; ++f) {
        std::array<varnolt::PartialEntry, 8> partials{};
        for (int p = 0; p < 8; ++p) {
            const double octaves = 1.3 * p + 1.2 * std::sin(0.05 * f * (p + 1));
            const double hertz = 18 * std::pow(2.0, octaves);
            partials[p] = {static_cast<std::int32_t>(400000.0 / (p + 1) * (1.2 + std::cos(0.07 * f * (p + 2)))),
                           static_cast<std::int32_t>(hertz * 10)};
        }
        builder.Frame(partials);
    }
    return builder.Trailer(30).Bytes();
}

// The picture of the file as plot draws it, of the part when given.
std::string Picture(const std::string& bytes, const std::string& name, int channels,
                    const std::optional<plot::PlotPart>& part = std::nullopt) {
    const varnolt::ScopedPoolRelease release;
    varnolt::PreparedNotes notes;
    const varnolt::ConversionOptions options{.framesPerSecond = 30, .channelCount = channels};
    EXPECT_TRUE(varnolt::PrepareNotes(varnolt::testing::DecodedAnalysis(bytes), options, notes).Succeeded());
    plot::PlotCaption caption{name, notes.frameCount, notes.framesPerSecond, channels, std::nullopt};
    if (part) caption.part = plot::FramesOfPart(*part, notes.frameCount, notes.framesPerSecond);
    return plot::BuildPlotSvg(caption);
}

std::string Japanese(const char* english) { return varnolt::JapaneseCatalogue().Translated(english); }

// Japanese for the scope of one case, English again after it.
struct Language {
    explicit Language(bool japanese) { varnolt::SetTranslator(japanese ? Japanese : nullptr); }
    ~Language() { varnolt::SetTranslator(nullptr); }
    Language(const Language&) = delete;
    Language& operator=(const Language&) = delete;
};

TEST(PlotLayout, NoTextMeetsAnotherThePlotOrTheEdgeAtAnyLengthTitleOrLanguage) {
    struct Length {
        const char* name;
        int frames;
        std::optional<plot::PlotPart> part;
    };
    const Length lengths[] = {
        {"1 frame", 1, std::nullopt},
        {"7 s", 210, std::nullopt},
        {"60 s", 1800, std::nullopt},
        {"10 min", 17999, std::nullopt},
        {"7 s of 10 min", 17999, plot::PlotPart{123.45, 7}},
    };
    const std::string names[] = {
        "a.dat",
        "recording-of-the-whole-afternoon-rehearsal-with-every-take-kept-" + std::string(120, 'W') + ".dat",
        "とても長い日本語の名前の録音ファイル・二〇二六年十二月十三日のインタビュー第三回の全部.dat",
    };
    for (const Length& length : lengths) {
        const std::string bytes = SweepingFile(length.frames);
        for (const std::string& name : names) {
            for (const bool japanese : {false, true}) {
                for (const int channels : {3, 5}) {
                    const Language language(japanese);
                    const std::string svg = Picture(bytes, name, channels, length.part);
                    const std::string where = std::string(length.name) + ", " + name.substr(0, 20) + ", " +
                                              (japanese ? "ja" : "en") + ", " + std::to_string(channels) + " ch";
                    const Page page = PageOf(svg);
                    const std::vector<Box> boxes = TextBoxes(svg);
                    ASSERT_GT(boxes.size(), 8U) << where;
                    for (std::size_t i = 0; i < boxes.size(); ++i) {
                        const Box& box = boxes[i];
                        EXPECT_TRUE(box.left >= 0 && box.top >= 0 && box.right <= page.width &&
                                    box.bottom <= page.height)
                            << where << ": off the page: " << box;
                        EXPECT_FALSE(box.Meets(page.plot)) << where << ": on the plot: " << box;
                        for (std::size_t j = i + 1; j < boxes.size(); ++j) {
                            EXPECT_FALSE(box.Meets(boxes[j])) << where << ": " << box << " meets " << boxes[j];
                        }
                    }
                    // The full name stays in the picture's title, whatever the heading shows.
                    EXPECT_NE(svg.find("<title>" + plot::XmlText(name)), std::string::npos) << where;
                }
            }
        }
    }
}

TEST(PlotLayout, LongNamesAreShortenedInTheMiddleShortOnesKept) {
    const std::string bytes = SweepingFile(210);
    const std::string shortName = "take 3.dat";
    EXPECT_NE(Picture(bytes, shortName, 4).find(">take 3.dat · 210 frames of 1/30 s (7.0 s) · 4 channels</text>"),
              std::string::npos);
    const std::string longName = "interview-" + std::string(200, 'x') + "-final.dat";
    const std::string svg = Picture(bytes, longName, 4);
    EXPECT_NE(svg.find(">interview-xxx"), std::string::npos);
    EXPECT_NE(svg.find("x\u2026xxx"), std::string::npos);
    EXPECT_NE(svg.find("xxx-final.dat · 210 frames"), std::string::npos);
    // Cut between characters, never inside one.
    EXPECT_EQ(plot::ShortenedToWidth("日本語の名前.dat", 80, 17), "日本\u2026at");
    EXPECT_EQ(plot::ShortenedToWidth("\xE6\x97\xA5\xFF\xE6\x9C\xAC.dat", 60, 17), "\xE6\x97\xA5\xFF\u2026t");
}

TEST(PlotLayout, TextWidthCountsWideCharactersAndBoldFromAbove) {
    // DejaVu Sans, the widest usual sans font, draws "channel 1" at 13 px 63.8 px wide,
    // "O4" 18.5 px, and Noto Sans CJK 日本 26 px; the estimate never comes in under them.
    EXPECT_GE(plot::TextWidth("channel 1", 13), 63.8);
    EXPECT_GE(plot::TextWidth("O4", 13), 18.5);
    EXPECT_EQ(plot::TextWidth("日本", 13), 26);
    EXPECT_EQ(plot::TextWidth("\xFF", 10), 10);  // a byte XmlText turns into U+FFFD
    EXPECT_GT(plot::TextWidth("channel 1", 13, true), plot::TextWidth("channel 1", 13));
    EXPECT_LT(plot::TextWidth("iiii", 13), plot::TextWidth("WWWW", 13));
}

// Widths and ticks by length: a short sound as it always was, a minute wider, ten minutes
// at the widest with four frames to a pixel column.
TEST(PlotLayout, TheWidthGrowsWithTheLengthThenFramesAreMerged) {
    struct Case {
        int frames;
        int framesPerSecond;
        plot::Frames expected;
    };
    const Case cases[] = {
        {1, 30, {0, 1, 30, 1, plot::kNarrowestPlot}},
        {210, 30, {0, 210, 30, 1, plot::kNarrowestPlot}},
        {1800, 30, {0, 1800, 30, 1, 2400}},
        {3600, 60, {0, 3600, 60, 1, 3600}},  // a pixel a frame, wider than the length asks
        {4800, 30, {0, 4800, 30, 1, 4800}},
        {4801, 30, {0, 4801, 30, 2, 4800}},
        {17999, 30, {0, 17999, 30, 4, 4800}},
        {17999, 15, {0, 17999, 15, 4, 4800}},
    };
    for (const Case& c : cases) {
        const plot::Frames frames = plot::FramesAcross(0, c.frames, c.framesPerSecond);
        EXPECT_EQ(frames.framesPerColumn, c.expected.framesPerColumn) << c.frames;
        EXPECT_DOUBLE_EQ(frames.plotWidth, c.expected.plotWidth) << c.frames;
    }
}

// The time axis in the sound's own seconds, its ticks far enough apart for their labels.
TEST(PlotLayout, TicksAreRoundSecondsOfTheSoundWideEnoughApart) {
    const auto ticks = [](const std::string& svg) {
        static const std::regex kTick(R"re(<text x="[0-9.]+" y="[0-9.]+" text-anchor="middle">([0-9.]+)</text>)re");
        std::vector<std::string> labels;
        for (auto it = std::sregex_iterator(svg.begin(), svg.end(), kTick); it != std::sregex_iterator(); ++it) {
            labels.push_back((*it)[1]);
        }
        return labels;
    };
    const std::vector<std::string> seven = {"0", "1", "2", "3", "4", "5", "6", "7"};
    EXPECT_EQ(ticks(Picture(SweepingFile(210), "a.dat", 4)), seven);
    const std::vector<std::string> tenMinutes = ticks(Picture(SweepingFile(17999), "a.dat", 4));
    ASSERT_EQ(tenMinutes.size(), 40U);
    EXPECT_EQ(tenMinutes[1], "15");
    EXPECT_EQ(tenMinutes.back(), "585");
    // Frames 3703 to 3808: 123.43 s to 126.97 s.
    const std::vector<std::string> part = {"123.5", "124.0", "124.5", "125.0", "125.5", "126.0", "126.5"};
    EXPECT_EQ(ticks(Picture(SweepingFile(17999), "a.dat", 4, plot::PlotPart{123.45, 3.5})), part);
}

TEST(PlotLayout, APartStartsAtItsFrameAndEndsWithinTheSound) {
    struct Case {
        double start;
        std::optional<double> duration;
        std::optional<plot::FrameRange> frames;  // of 210 at 1/30 s
    };
    const Case cases[] = {
        {0, std::nullopt, plot::FrameRange{0, 210}},
        {1, 1, plot::FrameRange{30, 30}},        // 1.0 s is frame 30, whatever 1.0 * 30 rounds to
        {1.01, 0.001, plot::FrameRange{30, 1}},  // the frame that holds the start, at least one
        {6.9, 100, plot::FrameRange{207, 3}},    // to the end at most
        {6.99, std::nullopt, plot::FrameRange{209, 1}},
        {7, std::nullopt, std::nullopt},  // at the end
        {1e9, 1, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plot::FramesOfPart({c.start, c.duration}, 210, 30), c.frames) << c.start;
    }
}

// A pixel column of several frames shows the loudest note sounding in them, a run of
// equal columns one segment, a silent column a gap.
TEST(PlotLayout, MergedColumnsKeepTheLoudestNoteSoundingInThem) {
    // 9600 frames, two to a column of a pixel. Channels 1 and 3 hold A2 and A6 throughout; channel 2,
    // between them, plays A+4 quietly in the even frames and A4 loudly in the odd ones.
    // Frames 1000-1099 of channel 2 are silent, and frame 2001, so that column 1000 holds
    // A+4 alone.
    constexpr int kFrames = 9600;
    AnalysisFileBuilder builder;
    for (int f = 0; f < kFrames; ++f) {
        const bool silent = (f >= 1000 && f < 1100) || f == 2001;
        const bool odd = f % 2 == 1;
        std::array<varnolt::PartialEntry, 8> partials{};
        partials[0] = {20000, 1100};
        partials[1] = {silent ? 0 : (odd ? 20000 : 6000), odd ? 4400 : 4662};
        partials[2] = {20000, 17600};
        builder.Frame(partials);
    }
    const std::string svg = Picture(builder.Trailer(30).Bytes(), "merged.dat", 3);
    EXPECT_NE(svg.find("data-frames-per-column=\"2\""), std::string::npos);
    EXPECT_EQ(svg.find("<rect class=\"note\""), std::string::npos);

    struct Segment {
        double x, y;
        double width;
        bool operator==(const Segment&) const = default;
    };
    static const std::regex kMerged(R"re(<path class="merged-notes"[^>]* d="([^"]*)")re");
    static const std::regex kSegment(R"re(M([0-9.]+) ([0-9.]+)h([0-9.]+))re");
    std::vector<std::vector<Segment>> channels;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), kMerged); it != std::sregex_iterator(); ++it) {
        const std::string d = (*it)[1];
        channels.emplace_back();
        for (auto s = std::sregex_iterator(d.begin(), d.end(), kSegment); s != std::sregex_iterator(); ++s) {
            channels.back().push_back({std::stod((*s)[1]), std::stod((*s)[2]), std::stod((*s)[3])});
        }
    }
    ASSERT_EQ(channels.size(), 3U);
    const double left = plot::kPlotLeft;
    for (const std::size_t k : {0U, 2U}) {
        ASSERT_EQ(channels[k].size(), 1U) << k;
        EXPECT_EQ(channels[k][0].x, left);
        EXPECT_EQ(channels[k][0].width, 4800);
    }
    ASSERT_EQ(channels[1].size(), 4U);
    const double a4 = channels[1][0].y;
    const double aSharp4 = channels[1][2].y;
    EXPECT_GT(a4, aSharp4);  // lower down
    const std::vector<Segment> expected = {
        {left, a4, 500}, {left + 550, a4, 450}, {left + 1000, aSharp4, 1}, {left + 1001, a4, 3799}};
    EXPECT_EQ(channels[1], expected);
}

}  // namespace
