/*
 * Counts how much memory a program takes as its lines are added one by one. Each line's tokenised
 * size is kept in lines_, sorted by line number, and a repeated line number replaces the stored
 * size. The statements of a line are scanned for what creates variables: DEFINT and the like set
 * the default types, DIM sizes arrays with constant bounds, and an assignment creates a plain
 * variable or a default-sized array. Each creation is kept with its place, so Shortfall can name
 * the line where memory first runs out, either while loading or after it. ProgramMemoryShortfall
 * feeds a whole text through a LineSplitter into one ProgramMemory.
 */
#include "programmemory.h"

#include <algorithm>
#include <cstring>

#include "basiclexer.h"
#include "basictokeniser.h"

namespace varnolt::msx {

namespace {

// A variable's value: % 2 bytes, ! 4, # 8, $ a 3-byte descriptor (the text itself lies
// in the string area, which is not part of the free memory).
std::int64_t ValueBytes(char type) {
    switch (type) {
        case '%': return 2;
        case '#': return 8;
        case '$': return 3;
        // Any other type, '!' included, counts as a single precision value of 4 bytes.
        default: return 4;
    }
}

// A variable's name, as BASIC tells one from another: two characters and a type.
struct VariableName {
    // Up to two upper-case letters and the type, e.g. "AB%"; with "(" added for an array, it is
    // what tells one variable from another.
    std::string key;
    char type = '!';
    std::vector<std::string_view> subscripts;  // for an array
    bool array = false;
};

// "T", "A1$", "T(8)", "AB(I, 2)" from position; false where none is.
bool ReadVariableName(std::string_view text, std::size_t& position, const std::string& defaultTypes,
                      VariableName& name) {
    SkipSpaces(text, position);
    if (position >= text.size() || !IsLetter(text[position])) return false;
    std::string letters;
    // Letters and digits past the second still belong to the name but are dropped: "ABC1%" keys as
    // "AB%".
    for (; position < text.size() && (IsLetter(text[position]) || IsDigit(text[position])); ++position) {
        if (letters.size() < 2) letters.push_back(ToUpper(text[position]));
    }
    // The type DEFINT and the like gave the first letter applies unless a suffix follows.
    name.type = defaultTypes[static_cast<std::size_t>(letters[0] - 'A')];
    if (position < text.size() && std::strchr("%!#$", text[position]) != nullptr) name.type = text[position++];
    name.key = letters + name.type;
    SkipSpaces(text, position);
    name.array = position < text.size() && (text[position] == '(' || text[position] == '[');
    name.subscripts.clear();
    if (!name.array) return true;
    std::size_t start = ++position;
    // Subscripts are split at commas outside inner parentheses; only '(' raises depth, and a ')'
    // or ']' at depth 0 closes the name, so "AB(I, 2)" gives "I" and "2". Without a closing one,
    // false is returned.
    for (int depth = 0; position < text.size(); ++position) {
        const char c = text[position];
        if (c == '(') ++depth;
        if ((c == ')' || c == ']') && depth-- == 0) {
            name.subscripts.push_back(TrimSpaces(text.substr(start, position - start)));
            ++position;
            return true;
        }
        if (c == ',' && depth == 0) {
            name.subscripts.push_back(TrimSpaces(text.substr(start, position - start)));
            start = position + 1;
        }
    }
    return false;
}

// Far beyond any MSX's memory; an array counted larger stops there, so that no count of
// bounds and dimensions a text can hold overflows.
constexpr std::int64_t kBeyondAnyMemory = std::int64_t{1} << 40;

std::int64_t ArrayBytes(char type, const std::vector<std::int64_t>& bounds) {
    // Type, name, length, number of dimensions, two bytes per dimension, the elements.
    std::int64_t elements = 1;
    // Each bound b allows b+1 elements: DIM A%(10,5) has 66 elements of 2 bytes, and with the head
    // of 1+2+2+1+4 = 10 bytes takes 142.
    for (const std::int64_t bound : bounds) elements = std::min(elements * (bound + 1), kBeyondAnyMemory);
    return std::min(1 + 2 + 2 + 1 + 2 * static_cast<std::int64_t>(bounds.size()) + elements * ValueBytes(type),
                    kBeyondAnyMemory);
}

}  // namespace

void ProgramMemory::AddLine(std::string_view line, int physicalLine) {
    const TokenisedLine tokenised = MeasureTokenisedLine(line);
    // A line that measures 0 bytes is not stored and creates no variables.
    if (tokenised.bytes == 0) return;
    const std::int64_t bytes = tokenised.bytes;
    const int number = tokenised.lineNumber;

    // Lines nearly always come in order; only one that does not is searched for.
    if (lines_.empty() || number > lines_.back().number) {
        lines_.push_back({number, bytes});
        textBytes_ += bytes;
    } else {
        // Here number is at most the last stored one, so lower_bound always finds an element and
        // place can be read.
        const auto place =
            std::lower_bound(lines_.begin(), lines_.end(), number,
                             [](const StoredLine& stored, int wanted) { return stored.number < wanted; });
        // A line number given again replaces the stored line: the total changes by the difference
        // in size.
        if (place->number == number) {
            textBytes_ += bytes - place->bytes;
            place->bytes = bytes;
        } else {
            lines_.insert(place, {number, bytes});
            textBytes_ += bytes;
        }
    }
    // Physical lines start at 1, so 0 marks that the text has not yet run out; only the first line
    // to pass the free bytes is kept.
    if (textRunsOut_.physicalLine == 0 && TextBytes() > freeBytes_) textRunsOut_ = {physicalLine, number};

    if (tokenised.mayCreateVariables) {
        std::size_t position = 0;
        SkipSpaces(line, position);
        // The line number is skipped so that only the statements are scanned.
        ReadNumber(line, position);
        AddVariables(line.substr(position), {physicalLine, number});
    }
}

void ProgramMemory::AddVariables(std::string_view statementsText, const Place& place) {
    // statements_ is reused as the buffer for each line's statements.
    SplitStatements(statementsText, statements_);
    VariableName name;
    const auto create = [&](std::int64_t bytes) {
        // create and exists act on the name read last; an array's key gets "(" so that A and A()
        // count as two variables.
        variables_.push_back(name.key + (name.array ? "(" : ""));
        variableBytes_ += bytes;
        allocations_.emplace_back(place, bytes);
    };
    const auto exists = [&] {
        return std::find(variables_.begin(), variables_.end(), name.key + (name.array ? "(" : "")) != variables_.end();
    };
    for (const std::string_view statement : statements_) {
        const std::string_view text = TrimSpaces(statement);
        bool defined = false;
        for (const auto& [keyword, type] :
             {std::pair{"DEFINT", '%'}, std::pair{"DEFSNG", '!'}, std::pair{"DEFDBL", '#'}, std::pair{"DEFSTR", '$'}}) {
            const auto rest = AfterKeyword(text, keyword);
            if (!rest) continue;
            defined = true;
            // "A-C,T": every letter in the ranges.
            char from = 0;
            bool range = false;
            for (const char c : *rest) {
                if (IsLetter(c)) {
                    const char letter = ToUpper(c);
                    const char first = range && from != 0 ? from : letter;
                    for (char l = first; l <= letter; ++l) defaultTypes_[static_cast<std::size_t>(l - 'A')] = type;
                    from = letter;
                    range = false;
                } else if (c == '-') {
                    range = true;
                }
            }
        }
        if (defined) continue;
        if (const auto rest = AfterKeyword(text, "DIM")) {
            std::size_t position = 0;
            while (ReadVariableName(*rest, position, defaultTypes_, name) && name.array) {
                std::vector<std::int64_t> bounds;
                for (const std::string_view subscript : name.subscripts) {
                    std::size_t digit = 0;
                    const Number bound = ReadNumber(subscript, digit);
                    // Only a subscript that is a whole number literal counts; "N" or "10+1" leaves
                    // bounds short, and the array is not counted.
                    if (!bound.Present() || digit != subscript.size()) break;
                    bounds.push_back(bound.value);
                }
                // A bound that is no constant cannot be sized here.
                if (bounds.size() == name.subscripts.size() && !exists()) create(ArrayBytes(name.type, bounds));
                SkipSpaces(*rest, position);
                // Names after a comma are read on; anything else, or a name without parentheses,
                // ends the DIM.
                if (position >= rest->size() || (*rest)[position] != ',') break;
                ++position;
            }
            continue;
        }
        std::size_t position = 0;
        const std::string_view target = AfterKeyword(text, "LET").value_or(text);
        if (!ReadVariableName(target, position, defaultTypes_, name)) continue;
        SkipSpaces(target, position);
        // Only a statement that starts with a name and '=' creates a variable, and only the first
        // time that name is assigned.
        if (position >= target.size() || target[position] != '=' || exists()) continue;
        // An array used before any DIM gets bounds of 10.
        create(name.array ? ArrayBytes(name.type, std::vector<std::int64_t>(name.subscripts.size(), 10))
                          : 1 + 2 + ValueBytes(name.type));
    }
}

MemoryShortfall ProgramMemory::Shortfall() const {
    MemoryShortfall shortfall{textRunsOut_.physicalLine, textRunsOut_.lineNumber, NeededBytes(), freeBytes_,
                              textRunsOut_.physicalLine != 0};
    // When the text itself did not fit, the line where it ran out is reported as it is.
    if (shortfall.whileLoading) return shortfall;
    std::int64_t used = TextBytes();
    // Otherwise the allocations are added to the text in the order they were met; the first to
    // pass the free bytes gives the place. If none does, the place stays 0.
    for (const auto& [place, bytes] : allocations_) {
        used += bytes;
        if (used > freeBytes_) {
            shortfall.physicalLine = place.physicalLine;
            shortfall.lineNumber = place.lineNumber;
            break;
        }
    }
    return shortfall;
}

MemoryShortfall ProgramMemoryShortfall(std::string_view text, std::int64_t freeBytes) {
    ProgramMemory memory(freeBytes);
    LineSplitter splitter;
    int physicalLine = 0;
    // Physical lines are counted from 1 as each line arrives; Finish hands over a last line that
    // has no LF.
    const auto add = [&](std::string_view line, bool) { memory.AddLine(DropCarriageReturn(line), ++physicalLine); };
    splitter.Add(text, add);
    splitter.Finish(add);
    return memory.Shortfall();
}

}  // namespace varnolt::msx
