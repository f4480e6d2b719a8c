// openMSX as an independent YM2413 and PSG: a register stream replayed into its chip (the
// core modelled from the die, NukeYKT) at the writes' emulated times, recorded to a WAV file.
#pragma once

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "childprocess.h"
#include "fixtures.h"
#include "registerstream.h"
#include "soundfile.h"

namespace varnolt::testing {

// The recording starts here in emulated time, once the machine has settled; the music's
// writes follow from the same instant.
inline constexpr double kReplayStartSeconds = 1.0;

// The Tcl script: groups the writes of one instant into one callback, since a callback
// scheduled from inside another runs only with the next pending event. Each write goes to
// its chip's registers.
inline std::string ReplayScript(const msx::RegisterStream& stream, const std::string& wavPath) {
    std::map<std::int64_t, std::string> instants;
    for (const msx::RegisterWrite& write : stream.writes) {
        instants[write.sample] += std::string(write.chip == msx::Chip::Psg ? "debug write {PSG regs} "
                                                                           : "debug write {C-BIOS MSX-MUSIC regs} ") +
                                  std::to_string(write.reg) + " " + std::to_string(write.value) + "; ";
    }
    const auto at = [](std::int64_t sample) {
        char seconds[40];
        std::snprintf(seconds, sizeof seconds, "%.9f",
                      kReplayStartSeconds + static_cast<double>(sample) / msx::kStreamRate);
        return std::string(seconds);
    };
    std::string script = "set renderer none\nset throttle off\n";
    script += "after time " + at(0) + " {record start -audioonly {" + wavPath + "}}\n";
    for (const auto& [sample, writes] : instants) script += "after time " + at(sample) + " {" + writes + "}\n";
    // A tenth of a second more: the recording loses a few milliseconds at its end.
    script += "after time " + at(stream.endSample + msx::kStreamRate / 10) + " {record stop; exit}\n";
    return script;
}

struct ChipRecording {
    std::vector<double> samples;  // mono, kStreamRate
    std::string problem;          // what went wrong, with openMSX's output
    double wallSeconds = 0;
    // A cartridge's writes to the chip's data port as they came: when (in samples from the
    // recording's start) and what.
    std::vector<std::pair<double, std::uint8_t>> dataWrites;
    // The same for the PSG: when, the register selected and the value.
    struct PsgWrite {
        double sample = 0;
        int reg = -1;
        std::uint8_t value = 0;
    };
    std::vector<PsgWrite> psgWrites;
};

// The free machines with MSX-MUSIC: C-BIOS MSX2+, Japanese at 60 Hz or European at 50 Hz.
enum class Machine : std::uint8_t { At60Hz, At50Hz };

// Runs openMSX headless on C-BIOS MSX2+ with the chip core set to NukeYKT, in a scratch
// home that leaves the user's settings alone; the script records chip.wav in the folder.
inline ChipRecording RunOpenMsx(const ScratchFolder& folder, const std::string& script,
                                const std::vector<std::string>& moreArguments = {}, Machine kind = Machine::At60Hz) {
    ChipRecording recording;
    const std::string openmsx = ProgramOnPath("openmsx");
    if (openmsx.empty()) {
        recording.problem = "openmsx is not installed (scripts/install-deps installs it)";
        return recording;
    }
    const std::filesystem::path machines = folder.Path() / "home" / "share" / "machines";
    std::filesystem::create_directories(machines);
    std::string machine = ReadFile(kind == Machine::At60Hz ? "/usr/share/openmsx/machines/C-BIOS_MSX2+_JP.xml"
                                                           : "/usr/share/openmsx/machines/C-BIOS_MSX2+.xml");
    const std::string device = "<MSX-MUSIC id=\"C-BIOS MSX-MUSIC\">";
    const std::size_t found = machine.find(device);
    if (found == std::string::npos) {
        recording.problem = "the C-BIOS MSX2+ machine of openMSX has no MSX-MUSIC where expected";
        return recording;
    }
    machine.insert(found + device.size(), "<ym2413-core>NukeYKT</ym2413-core>");
    WriteFile((machines / "Varnolt_Chip.xml").string(), machine);
    WriteFile(folder / "settings.xml",
              "<?xml version=\"1.0\" ?>\n<!DOCTYPE settings SYSTEM 'settings.dtd'>\n<settings><settings>"
              "<setting id=\"sound_driver\">null</setting>"
              "<setting id=\"save_settings_on_exit\">false</setting></settings></settings>\n");
    WriteFile(folder / "run.tcl", script);
    ProcessOptions options(folder.Path().string(), RLIM_INFINITY, 900);
    options.locale = "C";
    std::vector<std::string> command = {"/usr/bin/env",
                                        "OPENMSX_HOME=" + (folder / "home"),
                                        "SDL_VIDEODRIVER=dummy",
                                        openmsx,
                                        "-setting",
                                        folder / "settings.xml",
                                        "-machine",
                                        "Varnolt_Chip"};
    command.insert(command.end(), moreArguments.begin(), moreArguments.end());
    command.insert(command.end(), {"-script", folder / "run.tcl"});
    const ProcessResult run = RunProcess(command, options);
    recording.wallSeconds = run.seconds;
    const std::string wav = folder / "chip.wav";
    if (run.status != 0 || !std::filesystem::exists(wav)) {
        recording.problem = "openmsx failed (status " + std::to_string(run.status) + "): " + run.out + run.err;
        return recording;
    }
    int rate = 0;
    recording.samples = audio::ReadWholeMono(wav, rate);
    if (rate != msx::kStreamRate) recording.problem = "openMSX recorded at " + std::to_string(rate) + " Hz";
    return recording;
}

// The stream's writes put into the chips' registers at their emulated times.
inline ChipRecording RecordOnChip(const msx::RegisterStream& stream, const ScratchFolder& folder) {
    return RunOpenMsx(folder, ReplayScript(stream, folder / "chip.wav"));
}

// A cartridge run on the machine: recorded from the player's first write to startPort (the
// FM's address port: tick 0), of startValue where given (the sample player's mixer value at
// the PSG's data port, A1h: the BIOS writes the PSG too), for the given seconds and half a
// second more, every data write to either chip logged with its time (the PSG's with the
// register selected before it).
inline ChipRecording RecordCartridgeOnChip(const std::string& rom, double seconds, const ScratchFolder& folder,
                                           Machine kind, int startPort = 0x7C, int startValue = -1) {
    const std::string log = folder / "writes.log";
    char length[32];
    std::snprintf(length, sizeof length, "%.3f", seconds + 0.5);
    const std::string script =
        "set renderer none\nset throttle off\n"
        "set ::log [open {" +
        log +
        "} w]\n"
        "proc first_write {} {\n"
        "    debug remove_watchpoint $::first\n"
        "    set ::start [machine_info time]\n"
        "    record start -audioonly {" +
        (folder / "chip.wav") +
        "}\n"
        "    debug set_watchpoint write_io 0x7D {} {puts $::log \"F [expr {[machine_info time] - $::start}] $::wp_last_value\"}\n"
        "    debug set_watchpoint write_io 0xA0 {} {set ::psgRegister $::wp_last_value}\n"
        "    debug set_watchpoint write_io 0xA1 {} {puts $::log \"P [expr {[machine_info time] - $::start}] $::psgRegister $::wp_last_value\"}\n"
        "    after time " +
        length +
        " {record stop; close $::log; exit}\n"
        "}\n"
        "set ::psgRegister -1\n"
        "set ::first [debug set_watchpoint write_io " +
        std::to_string(startPort) +
        (startValue < 0 ? std::string(" {}") : " {$::wp_last_value == " + std::to_string(startValue) + "}") +
        " first_write]\n"
        // A cartridge that never writes must not hang the test.
        "after time [expr {" +
        length + " + 60}] {exit}\n";
    ChipRecording recording = RunOpenMsx(folder, script, {"-cart", rom, "-romtype", "ASCII16"}, kind);
    std::istringstream lines(ReadFile(log));
    std::string chip;
    double when = 0;
    int reg = 0, value = 0;
    while (lines >> chip >> when) {
        if (chip == "P" && lines >> reg >> value) {
            recording.psgWrites.push_back({when * msx::kStreamRate, reg, static_cast<std::uint8_t>(value)});
        } else if (chip == "F" && lines >> value) {
            recording.dataWrites.emplace_back(when * msx::kStreamRate, value);
        }
    }
    return recording;
}

}  // namespace varnolt::testing
