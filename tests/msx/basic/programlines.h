// Program lines as the converter writes them, for the check's tests.
#pragma once

#include <string>
#include <vector>

namespace varnolt::testing {

inline const std::string kHeader =
    "10 _MUSIC(1,0,1,1,1,1,1)\r\n"
    "20 DEFINTT:DIMT(15):T(8)=&H3F22:T(9)=&HF0:T(12)=&H22:T(13)=&HFF0\r\n"
    "30 _VOICE COPY(T,@63)\r\n";

// A statement line as the converter writes it; with one string, 14 bytes more than the string.
inline std::string PlayLine(int number, const std::vector<std::string>& strings) {
    std::string line = std::to_string(number) + " PLAY#2,";
    for (const std::string& mml : strings) line += "\"" + mml + "\",";
    line.back() = '\r';
    return line + "\n";
}

}  // namespace varnolt::testing
