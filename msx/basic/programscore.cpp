#include "programscore.h"

#include <array>

#include "basiclexer.h"
#include "mmlwriter.h"
#include "msxmusic.h"
#include "programcheck.h"
#include "translation.h"

namespace varnolt::msx {

namespace {

constexpr double kTicksPerWholeNoteAtT1 = 14400;  // 60 ticks a second, 4 quarters a minute at T1
constexpr std::array<int, 7> kSemitoneOfLetter = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G

struct ChannelState {
    int octave = kPlayStartingOctave;
    int length = 4;
    int lengthDots = 0;  // "L4." dots every note that takes the default length
    double ticks = 0;    // played so far
    int tempo = 120;
    int volume = 8;
    int voice = 0;
    bool toldAboutVoice = false;
    ChannelScore score;
};

// The quoted strings of "PLAY#2,"a",,"b"" (an empty argument leaves its channel idle);
// false when the statement is not that.
bool ReadPlayStrings(std::string_view statement, std::vector<std::string_view>& strings) {
    const auto arguments = AfterKeyword(statement, "PLAY");
    if (!arguments) return false;
    PlayArgumentReader reader(*arguments);
    Number device;
    if (reader.ReadDevice(device) != PlayArgumentReader::Device::Read || device.digits != "2") return false;
    while (true) {
        PlayArgument argument;
        if (!reader.ReadArgument(argument) || (argument.quoted && !argument.closed)) return false;
        strings.push_back(argument.string);
        if (reader.AtEnd()) return true;
        if (!reader.ReadComma()) return false;
    }
}

class ScoreReader {
public:
    explicit ScoreReader(std::int64_t maxTicks) : maxTicks_(static_cast<double>(maxTicks)) {}

    ProgramScore Read(std::string_view text) {
        bool playing = false;
        const auto take = [&](std::string_view line, bool cutAtEndMark) {
            if (tooLong_) return;
            // A CR right before the end mark has always stayed in the line here.
            if (!cutAtEndMark) line = DropCarriageReturn(line);
            if (!TrimSpaces(line).empty()) ReadLine(TrimSpaces(line), playing);
        };
        LineSplitter splitter;
        splitter.Add(text, take);
        splitter.Finish(take);
        for (ChannelState& state : states_) result_.channels.push_back(std::move(state.score));
        return std::move(result_);
    }

private:
    void ReadLine(std::string_view line, bool& playing) {
        std::size_t position = 0;
        line_ = std::string(ReadNumber(line, position).digits);
        if (line_.empty()) return Problem(Translate("a line without a line number cannot be played"));
        const std::string_view statement = TrimSpaces(line.substr(position));

        std::vector<std::string_view> strings;
        if (ReadPlayStrings(statement, strings)) {
            if (!playing && setUpLines_ != 3) {
                Problem(
                    Translate("the set-up lines before the first PLAY are not the converter's, which define voice 63, "
                              "the one voice the preview models"));
            }
            playing = true;
            for (std::size_t k = 0; k < strings.size(); ++k) ReadString(k, strings[k]);
            return;
        }
        if (!playing && setUpLines_ < 3 && line == SetUpLine(setUpLines_)) {
            ++setUpLines_;
            return;
        }
        if (AfterKeyword(statement, "PLAY")) {
            return Problem(Translate("only a line of one PLAY #2 statement with quoted strings can be played"));
        }
        Problem(Translate(playing ? "only PLAY #2 statements can be played after the set-up lines"
                                  : "only the converter's set-up lines can come before the first PLAY"));
    }

    static std::string_view SetUpLine(int index) {
        std::string_view lines = kProgramSetUpLines;
        for (int i = 0; i < index; ++i) lines = lines.substr(lines.find('\n') + 1);
        return lines.substr(0, lines.find('\r'));
    }

    void ReadString(std::size_t k, std::string_view text) {
        // _MUSIC(1,0,1,1,1,1,1) gives five strings a channel each; a sixth would be the
        // rhythm part, and the chip has no channel for more.
        if (k >= static_cast<std::size_t>(kFmChannelsOfTheSetUp)) {
            if (!text.empty()) {
                Problem(
                    Format("PLAY string %1: the set-up lines give five FM channels; a sixth string plays the "
                           "rhythm, which is not modelled",
                           {std::to_string(k + 1)}));
            }
            return;
        }
        if (states_.size() <= k) states_.resize(k + 1);
        ChannelState& channel = states_[k];
        const std::string where = Format("PLAY string %1", {std::to_string(k + 1)});
        const MmlReading reading = ReadMml(text);
        if (reading.unreadableAt) {
            Problem(Format("%1: cannot read what starts at character %2",
                           {where, std::to_string(*reading.unreadableAt + 1)}));
        }
        for (const MmlCommand& command : reading.commands) {
            switch (command.letter) {
                case 'O': channel.octave = command.number; break;
                case '>': ++channel.octave; break;
                case '<': --channel.octave; break;
                case 'L':
                    channel.length = command.number;
                    channel.lengthDots = command.dots;
                    break;
                case 'T': channel.tempo = command.number; break;
                case 'V': channel.volume = command.number; break;
                case '@':
                    channel.voice = command.number;
                    if (channel.voice != kProgramVoice) {
                        Problem(Format("%1: voice @%2 is not modelled, only @63 as the set-up lines define it",
                                       {where, std::to_string(channel.voice)}));
                    }
                    break;
                case '&': Tie(channel); break;
                default: AddNoteOrRest(channel, command, where); break;
            }
            if (tooLong_) return;
            if (command.tied) Tie(channel);  // the & read with its note
        }
    }

    // A tie after a rest, or before any note, ties nothing.
    static void Tie(ChannelState& channel) {
        if (!channel.score.empty() && channel.score.back().note >= 0) channel.score.back().tied = true;
    }

    void AddNoteOrRest(ChannelState& channel, const MmlCommand& command, const std::string& where) {
        const int length = command.number >= 0 ? command.number : channel.length;
        const int dots = command.number >= 0 || command.dots > 0 ? command.dots : channel.lengthDots;
        if (length <= 0 || channel.tempo <= 0) {
            return Problem(Format("%1: a length of 0 or a tempo of 0 cannot be played", {where}));
        }
        ChannelEvent event;
        event.ticks = kTicksPerWholeNoteAtT1 / (static_cast<double>(length) * channel.tempo);
        // Each dot adds half of what the previous part added.
        double part = event.ticks;
        for (int d = 0; d < dots; ++d) event.ticks += part /= 2;
        event.volume = channel.volume;
        if (command.letter != 'R') {
            if (channel.voice != kProgramVoice && !channel.toldAboutVoice) {
                channel.toldAboutVoice = true;
                Problem(Format("%1: a note before @63 would play voice @%2, which is not modelled",
                               {where, std::to_string(channel.voice)}));
            }
            event.note = channel.octave * 12 + kSemitoneOfLetter[command.letter - 'A'] + command.accidental;
        }
        channel.score.push_back(event);
        channel.ticks += event.ticks;
        if (channel.ticks > maxTicks_) {
            tooLong_ = true;
            Problem(Format("%1: the program plays for more than the %2 minutes a preview renders",
                           {where, std::to_string(static_cast<long>(maxTicks_ / 3600))}));
        }
    }

    void Problem(const std::string& message) { result_.problems.push_back(Format("line %1: %2", {line_, message})); }

    double maxTicks_;
    bool tooLong_ = false;
    ProgramScore result_;
    std::vector<ChannelState> states_;
    int setUpLines_ = 0;
    std::string line_;
};

}  // namespace

ProgramScore ScoreOfProgram(std::string_view text, std::int64_t maxTicks) { return ScoreReader(maxTicks).Read(text); }

ProgramScore CheckedScoreOfProgram(std::string_view text, std::int64_t maxTicks, const PlayWarningFunction& warn,
                                   MemoryLimit memory) {
    ProgramScore refused;
    for (const ProgramFinding& finding : CheckProgramText(text)) {
        if (finding.outOfMemory && memory == MemoryLimit::None) continue;
        if (finding.PlaysInPreview()) {
            warn(FindingText(finding));
        } else {
            refused.problems.push_back(FindingText(finding));
        }
    }
    if (!refused.problems.empty()) return refused;
    return ScoreOfProgram(text, maxTicks);
}

}  // namespace varnolt::msx
