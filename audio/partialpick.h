// Which of a frame's peaks the channels play. The converter plays the first m partials of
// each frame (m its channel count), so the order of a frame's partials is the choice.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "partialframes.h"

namespace varnolt::audio {

enum class PartialPick : std::uint8_t {
    Closest,  // each next the peak that brings the channels' sound closest to the frame's
    Loudest,  // loudest first
};

// The picks' names on the command line, in the order of the enumeration: the default first.
inline constexpr std::array<std::string_view, 2> kPartialPickNames = {"closest", "loudest"};

// The pick of that name; nullopt for any other.
std::optional<PartialPick> PartialPickNamed(std::string_view name);

// How many of a frame's peaks, loudest first, the pick chooses maxPartials from.
int PeaksToChooseFrom(PartialPick pick, int maxPartials);

// Orders every frame's peaks (loudest first, as the analyser finds them) by the pick and
// keeps the first maxPartials of each. The closest pick compares, frame by frame, the
// spectrum of the frame's peaks with the spectrum the channels would play (each peak at
// the volume step the converter gives it, as the preview plays convert's default four
// channels, with the voice's second harmonic), both as the log-spectral distance sees
// them (a 46 ms Hann window, levels floored 60 dB under the file's loudest): each next
// partial is the one that brings the two closest. Peaks too quiet to sound come last.
// framePicked, when given, is called after each frame the closest pick orders.
void PickPartials(PartialFrames& frames, PartialPick pick, int sampleRate, int maxPartials,
                  const std::function<void(std::size_t frame)>& framePicked = nullptr);

}  // namespace varnolt::audio
