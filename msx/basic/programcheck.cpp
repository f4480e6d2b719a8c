/*
 * Checks the text of a converted MSX-BASIC program and collects findings, each tied to a physical
 * line and, where it has one in range, to the line's BASIC number. ProgramTextChecker takes the
 * text whole or in pieces, a LineSplitter cuts it into lines, and the private Lines class checks
 * each one: its length, control bytes and line number, then each statement. PLAY strings are read
 * as MML, and their values are held to the PLAY #2 ranges. Lines carries the octave of each
 * device's strings from one PLAY to the next, and it feeds every line to ProgramMemory, whose
 * shortfall becomes a finding at the end. Pieces go in through Add, then Finish or
 * FinishWithShortfall is called once.
 */
#include "programcheck.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "basiclexer.h"
#include "basictokeniser.h"
#include "msxmusic.h"
#include "programfile.h"
#include "translation.h"

namespace varnolt::msx {

namespace {

// Messages cut a statement to its first 40 bytes and add ... after them.
constexpr std::size_t kLongestShownStatement = 40;

// The PLAY #2 ranges, each under the name a message gives the command.
struct Range {
    std::string_view name;
    int low;
    int high;
};
constexpr Range kOctave{"octave", kLowestPlayableOctave, kHighestPlayableOctave};
constexpr Range kLength{"length", 1, 64};
constexpr Range kRest{"rest", 1, 64};
constexpr Range kNoteLength{"note length", 1, 64};
constexpr Range kTempo{"tempo", 32, 255};
constexpr Range kVolume{"volume", 0, 15};
constexpr Range kVoice{"voice", 0, 63};

// DEL counts as a control byte, together with every byte below a space.
bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == '\x7f'; }

// Nearly every line has none: blocks of a fixed size, without an early exit and in plain
// arithmetic, which the compiler turns into a few vector steps even at -O2.
bool HasControlByte(std::string_view text) {
    constexpr std::size_t kBlock = 32;
    const auto isControl = [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return static_cast<unsigned>(byte < 0x20) | static_cast<unsigned>(byte == 0x7f);
    };
    // The flags are ORed rather than tested, so the loop never branches on the data; finding the
    // first such byte is left to the caller.
    unsigned found = 0;
    std::size_t i = 0;
    for (; i + kBlock <= text.size(); i += kBlock) {
        for (std::size_t j = 0; j < kBlock; ++j) found |= isControl(text[i + j]);
    }
    for (; i < text.size(); ++i) found |= isControl(text[i]);
    return found != 0;
}

// Bytes as a message shows them: printable ASCII as it is, any other byte as \xNN, so
// that what a file holds never reaches a terminal raw.
std::string Shown(std::string_view bytes) {
    // 0x1B shows as \x1B and 0x7F as \x7F, while a quote or a backslash stays as it is.
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string shown;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7f) {
            shown += c;
        } else {
            shown += "\\x";
            shown += kHex[byte >> 4];
            shown += kHex[byte & 0xF];
        }
    }
    return shown;
}

std::string ShownShortened(std::string_view bytes) {
    // A statement of 41 bytes shows its first 40 followed by ....
    if (bytes.size() <= kLongestShownStatement) return Shown(bytes);
    return Shown(bytes.substr(0, kLongestShownStatement)) + "...";
}

// A position as the messages count it, from 1.
std::string Character(std::size_t index) { return std::to_string(index + 1); }

// An empty text is not all digits, so a GOTO with nothing after it is refused.
bool IsAllDigits(std::string_view text) { return !text.empty() && std::all_of(text.begin(), text.end(), IsDigit); }

// A variable with an optional subscript: "T", "A1$", "T(8)", "T(I+1, 2)".
bool ReadVariable(std::string_view text, std::size_t& position) {
    // A name starts with a letter and runs over letters and digits; one type mark may follow it.
    SkipSpaces(text, position);
    if (position >= text.size() || !IsLetter(text[position])) return false;
    while (position < text.size() && (IsLetter(text[position]) || IsDigit(text[position]))) ++position;
    if (position < text.size() &&
        (text[position] == '$' || text[position] == '%' || text[position] == '!' || text[position] == '#')) {
        ++position;
    }
    SkipSpaces(text, position);
    if (position >= text.size() || text[position] != '(') return true;
    // Parentheses nest, so A(B(1)) ends at its last ')'. A quote inside the subscript, or a
    // missing ')', refuses the whole variable.
    int depth = 0;
    for (; position < text.size(); ++position) {
        const char c = text[position];
        if (c == '"') return false;
        if (c == '(') ++depth;
        if (c == ')' && --depth == 0) {
            ++position;
            return true;
        }
    }
    return false;
}

// "T", "A-Z", "A,I-N": what DEFINT and its kin take.
bool IsLetterList(std::string_view text) {
    // Each item is a letter or a range of letters; an empty text or a trailing comma, as in 'A,',
    // is refused.
    std::size_t position = 0;
    while (true) {
        SkipSpaces(text, position);
        if (position >= text.size() || !IsLetter(text[position++])) return false;
        SkipSpaces(text, position);
        if (position < text.size() && text[position] == '-') {
            ++position;
            SkipSpaces(text, position);
            if (position >= text.size() || !IsLetter(text[position++])) return false;
            SkipSpaces(text, position);
        }
        if (position >= text.size()) return true;
        if (text[position++] != ',') return false;
    }
}

// One or more variables separated by commas: 'A,B(3)' passes, and 'A,' does not.
bool IsVariableList(std::string_view text) {
    std::size_t position = 0;
    while (true) {
        if (!ReadVariable(text, position)) return false;
        SkipSpaces(text, position);
        if (position >= text.size()) return true;
        if (text[position++] != ',') return false;
    }
}

// "T(8)=&H3F22": the value is not read further than that it is there.
bool IsAssignment(std::string_view text) {
    // Only a non-blank value after '=' is asked for: 'T=' is refused, while 'T=X+' passes.
    std::size_t position = 0;
    if (!ReadVariable(text, position)) return false;
    SkipSpaces(text, position);
    if (position >= text.size() || text[position++] != '=') return false;
    return !TrimSpaces(text.substr(position)).empty();
}

// The statements besides PLAY and BEEP that this check knows; their values are not read.
bool IsReadableStatement(std::string_view text) {
    // text is never empty here, because CheckStatement returns on an empty statement. The name
    // after _ or CALL has to start with a letter.
    if (text[0] == '_') return text.size() > 1 && IsLetter(text[1]);
    if (const auto rest = AfterKeyword(text, "CALL")) {
        return !TrimSpaces(*rest).empty() && IsLetter(TrimSpaces(*rest)[0]);
    }
    // The first keyword whose letters open the text decides, with no fall-through to the
    // assignment at the end: ENDX=1 is read as END with text after it and refused.
    for (const std::string_view keyword : {"DEFINT", "DEFSNG", "DEFDBL", "DEFSTR"}) {
        if (const auto rest = AfterKeyword(text, keyword)) return IsLetterList(*rest);
    }
    if (const auto rest = AfterKeyword(text, "DIM")) return IsVariableList(*rest);
    if (const auto rest = AfterKeyword(text, "LET")) return IsAssignment(*rest);
    for (const std::string_view keyword : {"GOTO", "GOSUB"}) {
        // GOTO and GOSUB take only a line number written as plain digits.
        if (const auto rest = AfterKeyword(text, keyword)) return IsAllDigits(TrimSpaces(*rest));
    }
    if (const auto rest = AfterKeyword(text, "RETURN")) {
        return TrimSpaces(*rest).empty() || IsAllDigits(TrimSpaces(*rest));
    }
    for (const std::string_view keyword : {"END", "STOP", "CLS"}) {
        if (const auto rest = AfterKeyword(text, keyword)) return TrimSpaces(*rest).empty();
    }
    // Anything else passes only as an assignment to a variable, written without LET.
    return IsLetter(text[0]) && IsAssignment(text);
}

}  // namespace

// The check of one line after another; what carries over from line to line is the octave
// of each PLAY string.
class ProgramTextChecker::Lines {
public:
    // Only where and ways are kept for the final message. where_ views the caller's text, so that
    // text has to outlive the checker.
    explicit Lines(const FreeMemory& memory) : where_(memory.where), ways_(memory.ways), memory_(memory.bytes) {}

    // One line without its LF.
    void Check(std::string_view line) {
        // Every line is counted, empty ones too, so the count matches the line's place in the
        // text. lineNumber_ is -1 until CheckLine reads a number in range.
        ++physicalLine_;
        lineNumber_ = -1;
        line = DropCarriageReturn(line);
        CheckLine(line);
        // Every line is given to the memory count, whatever was found in it.
        memory_.AddLine(line, physicalLine_);
    }
    // Call this once: the findings are moved out.
    ProgramCheck TakeFindings() {
        const MemoryShortfall shortfall = memory_.Shortfall();
        if (shortfall.Exists()) AddMemoryFinding(shortfall);
        return {std::move(findings_), shortfall};
    }

private:
    // The statement is named only in a line of several; the texts are made only for a finding.
    void Report(std::string message) {
        // statementCount_ is 0 outside the statement loop, so a finding about the whole line never
        // names a statement.
        if (statementCount_ > 1) message = Format("statement %1: %2", {std::to_string(statement_), message});
        findings_.push_back({physicalLine_, lineNumber_, std::move(message)});
    }
    void ReportInString(const std::string& message) { Report(StringName() + ": " + message); }
    std::string StringName() const { return Format("PLAY string %1", {std::to_string(playString_)}); }

    void CheckLine(std::string_view line) {
        std::size_t position = 0;
        SkipSpaces(line, position);
        const Number number = ReadNumber(line, position);
        // A number above 65529 leaves lineNumber_ at -1, so the findings of that line give only
        // the physical line.
        if (number.Present() && number.value <= kHighestLineNumber) lineNumber_ = number.value;

        // Checked before the empty-line test, so a long line of spaces is still reported.
        // lineTooLong marks the finding that was just pushed.
        if (line.size() > kLongestLoadedLine) {
            Report(Format("the line is %1 characters long (CR LF not counted); LOAD keeps only the first %2",
                          {std::to_string(line.size()), std::to_string(kLongestLoadedLine)}));
            findings_.back().lineTooLong = true;
        }
        if (TrimSpaces(line).empty()) return;  // an empty line adds nothing to the program
        // A tab counts here, because DropCarriageReturn removed only the CR and TrimSpaces leaves
        // tabs. The cheap scan runs first, and the search for the first such byte runs only on a
        // hit.
        if (HasControlByte(line)) {
            const auto control = std::find_if(line.begin(), line.end(), IsControl);
            Report(Format(
                "control byte %1 at character %2: LOAD may not read the line as it stands",
                {Shown(std::string_view(&*control, 1)), Character(static_cast<std::size_t>(control - line.begin()))}));
            return;
        }
        if (!number.Present()) {
            Report(Translate("no line number at the start of the line"));
            return;
        }
        // The number is present but above 65529. Its digits are shown as written, because its
        // value may have stopped growing at the cap.
        if (lineNumber_ < 0) {
            Report(Format("line number %1 is out of range 0-%2", {number.digits, std::to_string(kHighestLineNumber)}));
            return;
        }
        // statements_ is reused from line to line.
        SplitStatements(line.substr(position), statements_);
        statementCount_ = statements_.size();
        for (statement_ = 1; statement_ <= statementCount_; ++statement_) {
            CheckStatement(statements_[statement_ - 1]);
        }
        statementCount_ = 0;
    }

    void CheckStatement(std::string_view statement) {
        const std::string_view text = TrimSpaces(statement);
        if (text.empty()) return;
        if (const auto rest = AfterKeyword(text, "PLAY")) {
            CheckPlay(*rest);
            return;
        }
        // Only a BEEP with nothing after it resets. Clearing the map makes the next PLAY of every
        // device start each string at kPlayStartingOctave. A BEEP with arguments falls through and
        // is reported below.
        if (const auto rest = AfterKeyword(text, "BEEP"); rest && TrimSpaces(*rest).empty()) {
            octaves_.clear();  // BEEP sets every MML value back to its default
            return;
        }
        if (IsReadableStatement(text)) return;
        // BASIC that the converter never writes is not modelled, so not checked.
        Report(Format(BeginsWithStatementKeyword(text) ? "'%1' is not a statement a converted program holds"
                                                       : "cannot read the statement '%1'",
                      {ShownShortened(text)}));
    }

    // PLAY [#device,] [string] [, [string]]...: every argument empty or a quoted string.
    void CheckPlay(std::string_view arguments) {
        PlayArgumentReader reader(arguments);
        int device = 0;
        Number number;
        // '#12345678' gives a value that stopped growing at 1234567, and min brings it down to
        // 1000000.
        switch (reader.ReadDevice(number)) {
            case PlayArgumentReader::Device::Unreadable:
                Report(Translate("cannot read the PLAY statement: '#' is not followed by a device number and a comma"));
                return;
            case PlayArgumentReader::Device::Read:
                // #2 and #3 are the same device; any number past the cap counts as the cap.
                device = std::min(number.value, kNumberCap);
                if (device == 3) device = 2;
                break;
            case PlayArgumentReader::Device::None:
                // PLAY with nothing after it is reported, while PLAY #2, with nothing after the
                // comma passes, because its one argument is empty.
                if (reader.AtEnd()) {
                    Report(Translate("PLAY has no string"));
                    return;
                }
                break;
        }
        // A map does not move its elements, so the reference stays valid. A device's octaves last
        // from one statement to the next.
        std::vector<std::optional<int>>& octaves = octaves_[device];
        // Strings are counted from 1 by position, empty ones included: in PLAY ,"CDE" the CDE is
        // string 2 and uses string 2's octave.
        for (playString_ = 1;; ++playString_) {
            PlayArgument argument;
            if (!reader.ReadArgument(argument)) {
                Report(Format("%1 is not a quoted string: '%2' cannot be checked",
                              {StringName(), ShownShortened(reader.Rest())}));
                return;
            }
            if (argument.quoted) {
                if (!argument.closed) Report(Format("%1 has no closing quote", {StringName()}));
                if (argument.string.size() > kLongestPlayString) {
                    Report(Format(
                        "%1 is %2 characters long; PLAY takes at most %3",
                        {StringName(), std::to_string(argument.string.size()), std::to_string(kLongestPlayString)}));
                }
                // A string position seen for the first time on this device starts at
                // kPlayStartingOctave. An empty argument leaves its position's octave as it was.
                if (octaves.size() < static_cast<std::size_t>(playString_)) {
                    octaves.resize(playString_, kPlayStartingOctave);
                }
                CheckMml(argument.string, octaves[playString_ - 1]);
            }
            if (reader.AtEnd()) return;
            // An argument has to be followed by the end or a comma, and a comma by another
            // argument, which may be empty only if a further comma comes after it.
            if (!reader.ReadComma()) {
                Report(Format("%1 is followed by '%2' where a comma or the end of the statement belongs",
                              {StringName(), ShownShortened(reader.Rest())}));
                return;
            }
            if (reader.AtEnd()) {
                Report(Translate("a comma ends the PLAY statement, with no string after it"));
                return;
            }
        }
    }

    // One string of MML. The octave is the string's channel's, carried over statements.
    void CheckMml(std::string_view mml, std::optional<int>& octave) {
        // The command's fields by value, so that the command itself need not be in memory.
        const auto checkRange = [&](const Range& range, std::string_view written, std::size_t start, int value) {
            if (value >= range.low && value <= range.high) return;
            ReportInString(Format("%1 %2 at character %3 is out of range %4-%5",
                                  {Translate(range.name.data()), Shown(written), Character(start),
                                   std::to_string(range.low), std::to_string(range.high)}));
        };
        // Octave marks are read, so the converter's O: to OE each come out as one out-of-range
        // octave command rather than as an O followed by a note.
        MmlReader reader(mml, MmlReader::OctaveMarks::Read);
        bool afterNote = false;  // where a tie may stand
        // Reading stops at the end of the string or at the first byte that starts no command;
        // UnreadableAt below tells which of the two happened.
        for (MmlCommand command; reader.Next(command);) {
            const char letter = command.letter;
            if (letter >= 'A' && letter <= 'G') {
                if (command.number >= 0) checkRange(kNoteLength, command.written, command.position, command.number);
                // A tie may follow only a note whose & was not read with it: after C a lone & is
                // allowed, and after C& another & is reported.
                afterNote = !command.tied;
                continue;
            }
            // Every command other than a note ends the place where a tie may stand.
            const bool tieAllowed = afterNote;
            afterNote = false;
            const std::size_t start = command.position;
            const Range* valueRange = nullptr;
            switch (letter) {
                case '&':
                    if (!tieAllowed)
                        ReportInString(Format("'&' at character %1 does not follow a note", {Character(start)}));
                    continue;
                case '>':
                case '<':
                    // With the octave lost, nothing is tracked. A stepped octave is kept even when
                    // it is out of range: from 8, '>' reports 9, and a following '<' brings it
                    // back to 8 without a report.
                    if (octave) {
                        *octave += letter == '>' ? 1 : -1;
                        if (*octave < kOctave.low || *octave > kOctave.high) {
                            ReportInString(Format(letter == '>'
                                                      ? "'>' at character %1 raises the octave to %2, out of range 1-8"
                                                      : "'<' at character %1 lowers the octave to %2, out of range 1-8",
                                                  {Character(start), std::to_string(*octave)}));
                        }
                    }
                    continue;
                case 'O':
                    // A mark is always out of range, so it is reported at once, and its number, 10
                    // for O:, becomes the octave.
                    if (command.octaveMark) {
                        octave = command.number;
                        ReportInString(Format("octave %1 (octave %2) at character %3 is out of range 1-8",
                                              {Shown(command.written), std::to_string(*octave), Character(start)}));
                    } else if (command.number < 0) {
                        ReportInString(Format("'O' at character %1 has no octave number", {Character(start)}));
                        // The octave is unknown from here, so '<' and '>' are not checked until
                        // the next O with a number.
                        octave.reset();
                    } else {
                        // Capped like the device number, so that stepping with '<' and '>' from it
                        // cannot overflow.
                        octave = std::min(command.number, kNumberCap);
                        checkRange(kOctave, command.written, start, *octave);
                    }
                    continue;
                case 'R':
                    // An R without a number takes the current length and needs no check.
                    if (command.number >= 0) checkRange(kRest, command.written, start, command.number);
                    continue;
                case 'L': valueRange = &kLength; break;
                case 'T': valueRange = &kTempo; break;
                case 'V': valueRange = &kVolume; break;
                case '@': valueRange = &kVoice; break;
            }
            // Only L, T, V and @ reach this point, each with the range chosen above, and each of
            // them needs a number.
            if (command.number < 0) {
                ReportInString(
                    Format("'%1' at character %2 has no number", {std::string(1, letter), Character(start)}));
                // The dots of an L without a number are no part of it here.
                if (command.dots > 0) {
                    // The first dot is reported as unreadable, and checking of the string ends
                    // with its octave lost.
                    ReportUnreadable(mml, start + 1);
                    octave.reset();
                    return;
                }
                continue;
            }
            checkRange(*valueRange, command.written, start, command.number);
        }
        // A stop before the end leaves the rest of the string unread, octave changes included, so
        // the octave is lost.
        if (const std::optional<std::size_t> unreadable = reader.UnreadableAt()) {
            ReportUnreadable(mml, *unreadable);
            octave.reset();
        }
    }

    // Known only at the end, it goes in its line's place among the others.
    void AddMemoryFinding(const MemoryShortfall& shortfall) {
        // upper_bound keeps the findings in physical-line order and puts the memory finding after
        // any other findings of its line.
        ProgramFinding finding{shortfall.physicalLine, shortfall.lineNumber,
                               OutOfMemoryMessage(shortfall, {.where = where_, .ways = ways_})};
        finding.outOfMemory = true;
        const auto after =
            std::upper_bound(findings_.begin(), findings_.end(), finding.physicalLine,
                             [](int line, const ProgramFinding& other) { return line < other.physicalLine; });
        findings_.insert(after, std::move(finding));
    }

    void ReportUnreadable(std::string_view mml, std::size_t position) {
        ReportInString(
            Format("'%1' at character %2 is not an MML command this check reads; the rest of the string is not checked",
                   {Shown(mml.substr(position, 1)), Character(position)}));
    }

    std::string_view where_;
    FitWays ways_;
    ProgramMemory memory_;
    std::vector<ProgramFinding> findings_;
    std::vector<std::string_view> statements_;  // of the line being checked, kept for its memory
    int physicalLine_ = 0;
    int lineNumber_ = -1;
    std::size_t statement_ = 0;  // 1 for the first statement of the line
    std::size_t statementCount_ = 0;
    int playString_ = 0;  // 1 for the first string of the PLAY statement
    // The octave of each string of each PLAY device, by device and then string, carried
    // from one PLAY to the next as PLAY carries it; nullopt where this check lost track.
    std::map<int, std::vector<std::optional<int>>> octaves_;
};

// If 30000 bytes are needed and 28000 are free, the message reads 2000 more than the 28000 bytes
// free. whileLoading chooses whether LOAD or RUN is what stops.
std::string OutOfMemoryMessage(const MemoryShortfall& shortfall, const FreeMemory& memory) {
    return Format("%1 stops here, out of memory: the program needs %2 bytes, %3 more than the %4 bytes free %5; %6",
                  {shortfall.whileLoading ? "LOAD" : "RUN", std::to_string(shortfall.neededBytes),
                   std::to_string(shortfall.neededBytes - shortfall.freeBytes), std::to_string(shortfall.freeBytes),
                   Translate(std::string(memory.where).c_str()), FitAdvice(memory.ways)});
}

// forAnalysis chooses the second row. The column is 2 for fewer channels plus 1 for --unit 15, so
// both ways together give 3.
std::string FitAdvice(const FitWays& ways, bool forAnalysis) {
    // Each whole, so that every language can join the ways as it joins them.
    static constexpr const char* kAdvice[2][4] = {
        {"a shorter part (--start/--duration in analyse) makes it fit; varnolt rom makes a cartridge of it, which "
         "has no such limit",
         "--unit 15 or a shorter part (--start/--duration in analyse) make it fit; varnolt rom makes a cartridge of "
         "it, which has no such limit",
         "fewer channels or a shorter part (--start/--duration in analyse) make it fit; varnolt rom makes a "
         "cartridge of it, which has no such limit",
         "fewer channels, --unit 15 or a shorter part (--start/--duration in analyse) make it fit; varnolt rom makes "
         "a cartridge of it, which has no such limit"},
        {"a shorter part (--start/--duration) makes it fit; varnolt rom makes a cartridge of it, which has no such "
         "limit",
         "a shorter part (--start/--duration) or --unit 15 make it fit; varnolt rom makes a cartridge of it, which "
         "has no such limit",
         "a shorter part (--start/--duration) or fewer channels make it fit; varnolt rom makes a cartridge of it, "
         "which has no such limit",
         "a shorter part (--start/--duration), --unit 15 or fewer channels make it fit; varnolt rom makes a "
         "cartridge of it, which has no such limit"},
    };
    return Translate(kAdvice[forAnalysis ? 1 : 0][(ways.fewerChannels ? 2 : 0) + (ways.unit15 ? 1 : 0)]);
}

ProgramTextChecker::ProgramTextChecker(const FreeMemory& memory) : lines_(std::make_unique<Lines>(memory)) {}

// Lines is defined only in this file, so the destructor of the unique_ptr that holds it has to be
// defined here, where the type is complete.
ProgramTextChecker::~ProgramTextChecker() = default;

void ProgramTextChecker::Add(std::string_view piece) {
    // The splitter's end-mark flag is not needed: every line is checked the same way.
    splitter_.Add(piece, [this](std::string_view line, bool) { lines_->Check(line); });
}

// The shortfall is dropped, but its finding stays, because TakeFindings has already inserted it.
std::vector<ProgramFinding> ProgramTextChecker::Finish() { return FinishWithShortfall().findings; }

ProgramCheck ProgramTextChecker::FinishWithShortfall() {
    // The last line, if it had no LF, is checked before the findings are taken. Call this once,
    // after the last Add.
    splitter_.Finish([this](std::string_view line, bool) { lines_->Check(line); });
    return lines_->TakeFindings();
}

std::string FindingText(const ProgramFinding& finding) {
    // A finding without a line number in range names the physical line instead.
    if (finding.lineNumber < 0)
        return Format("physical line %1: %2", {std::to_string(finding.physicalLine), finding.message});
    return Format("line %1: %2", {std::to_string(finding.lineNumber), finding.message});
}

ProgramCheck CheckProgram(std::string_view text, const FreeMemory& memory) {
    ProgramTextChecker checker(memory);
    // The whole text goes in as a single piece.
    checker.Add(text);
    return checker.FinishWithShortfall();
}

std::vector<ProgramFinding> CheckProgramText(std::string_view text, const FreeMemory& memory) {
    return CheckProgram(text, memory).findings;
}

ProgramFileCheck CheckProgramFile(const std::string& path, const FreeMemory& memory) {
    ProgramFileCheck check;
    ProgramTextChecker checker(memory);
    // Findings are taken only when the file was read without a problem; otherwise they stay empty
    // and the checker is never finished.
    check.problem = ReadProgramFile(path, [&](std::string_view piece) { checker.Add(piece); });
    if (check.problem.empty()) check.findings = checker.Finish();
    return check;
}

}  // namespace varnolt::msx
