// The picture's text: names as XML takes them.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "plotsvg.h"

namespace {

TEST(PlotSvg, FileNamesBecomeValidXmlText) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain.dat", "plain.dat"},
        {"a<b>&\"c'.dat", "a&lt;b&gt;&amp;&quot;c&apos;.dat"},
        {"音声.dat", "音声.dat"},
        {"\xF0\x9F\x8E\xB5.dat", "\xF0\x9F\x8E\xB5.dat"},  // U+1F3B5, four bytes
        {"\xFF.dat", "\uFFFD.dat"},                        // never UTF-8
        {"\x01\t.dat", "\uFFFD\t.dat"},                    // a control XML forbids
        {"\xE0\x80\xAF.dat", "\uFFFD\uFFFD\uFFFD.dat"},    // "/" in three bytes
        {"\xED\xA0\x80.dat", "\uFFFD\uFFFD\uFFFD.dat"},    // a surrogate
        {"\xEF\xBF\xBE.dat", "\uFFFD\uFFFD\uFFFD.dat"},    // U+FFFE, no XML character
        {"x\xE9\x9F", "x\uFFFD\uFFFD"},                    // cut short at the end
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(varnolt::plot::XmlText(bytes), text) << bytes;
}

}  // namespace
