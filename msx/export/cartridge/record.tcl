# openMSX script: records a cartridge's sound from the player's first chip write (tick 0
# of the stream, so the WAV lines up with the stream's samples) for VARNOLT_SECONDS plus
# half a second, into VARNOLT_WAV, then quits. Run it as
#   openmsx -setting SETTINGS.xml -machine C-BIOS_MSX2+_JP -cart FILE.rom -romtype ASCII16 \
#     -script record.tcl
# with a settings file that selects the null sound driver.
set renderer none
set throttle off
proc start_recording {} {
    debug remove_watchpoint $::first_write
    record start -audioonly $::env(VARNOLT_WAV)
    after time [expr {$::env(VARNOLT_SECONDS) + 0.5}] {
        record stop
        exit
    }
}
set ::first_write [debug set_watchpoint write_io 0x7C {} start_recording]
