; Plays samples through the PSG from an ASCII16 cartridge: bank 0 (this code) stays at
; 4000h-7FFFh, the samples are banked in at 8000h-BFFFh from bank 1 on. With tones and noise
; off a PSG channel holds its volume's level, so the three channels' volumes add up to a DAC:
; each sample sets one channel's volume, the channels in turn (A, B, C, A, ...), and every
; sample comes PERIOD cycles after the one before, bank switches and all, interrupts off.
; Assembled with pasmo once for each rate offered, PERIOD given with --equ.
;
; The samples, a volume (0-15) each, two to a byte, the earlier in the high nibble: three
; bytes (six samples, two of each channel) to a unit, UNITS_PER_BANK units to a bank (its
; last byte unused). UNITS (at the end of this bank, three bytes, low first) holds how many
; units there are after the first; the image's maker writes it.
;
; Cycles as an MSX counts them: the Z80's, and one more for every opcode fetch (M1), the
; wait the MSX adds [M1]; no prefixed instruction is used in the timed loop.
;   [M1]  MSX Technical Data Book: one wait state in every M1 cycle; openMSX models it.
;   [OM]  openMSX 18, measured: ASCII16 selects the bank at 8000h-BFFFh by a write to
;         7000h-77FFh; the PSG takes its register number at port A0h, the value at A1h.

PSG_ADDRESS     equ 0A0h            ; [OM]
PSG_DATA        equ 0A1h
PSG_MIXER       equ 7
PSG_VOLUME_A    equ 8
MIXER_SILENT    equ 0BFh            ; tones and noise off; port B output, port A input
BANK_AT_8000    equ 7000h           ; [OM]
UNITS_PER_BANK  equ 5461            ; 16383 bytes

; Work area in page 3.
BANK            equ 0C000h          ; the bank at 8000h
LEFT            equ 0C001h          ; units still to play, three bytes, low first

; Exactly n cycles, n >= 17 + F or 0, with A, B and C changed: a filler of F cycles (NOP 5,
; INC BC 7, LD A,(HL) 8) that makes n - 3 - F a multiple of 14, then LD B,k (8) and DJNZ to
; itself (14 a turn, 9 the last): 14k + 3. A k of 0 would turn 256 times; the image's tests
; time every wait.
WAIT    macro n
        if (n) ne 0
        if ((n) - 3) mod 14 eq 0
        ld b, ((n) - 3 - 0) / 14
        endif
        if ((n) - 3) mod 14 eq 1
        nop
        nop
        nop
        ld b, ((n) - 3 - 15) / 14
        endif
        if ((n) - 3) mod 14 eq 2
        ld a, (hl)
        ld a, (hl)
        ld b, ((n) - 3 - 16) / 14
        endif
        if ((n) - 3) mod 14 eq 3
        nop
        nop
        inc bc
        ld b, ((n) - 3 - 17) / 14
        endif
        if ((n) - 3) mod 14 eq 4
        nop
        nop
        ld a, (hl)
        ld b, ((n) - 3 - 18) / 14
        endif
        if ((n) - 3) mod 14 eq 5
        nop
        ld b, ((n) - 3 - 5) / 14
        endif
        if ((n) - 3) mod 14 eq 6
        nop
        inc bc
        ld a, (hl)
        ld b, ((n) - 3 - 20) / 14
        endif
        if ((n) - 3) mod 14 eq 7
        inc bc
        ld b, ((n) - 3 - 7) / 14
        endif
        if ((n) - 3) mod 14 eq 8
        ld a, (hl)
        ld b, ((n) - 3 - 8) / 14
        endif
        if ((n) - 3) mod 14 eq 9
        inc bc
        ld a, (hl)
        ld a, (hl)
        ld b, ((n) - 3 - 23) / 14
        endif
        if ((n) - 3) mod 14 eq 10
        nop
        nop
        ld b, ((n) - 3 - 10) / 14
        endif
        if ((n) - 3) mod 14 eq 11
        nop
        nop
        inc bc
        ld a, (hl)
        ld b, ((n) - 3 - 25) / 14
        endif
        if ((n) - 3) mod 14 eq 12
        nop
        inc bc
        ld b, ((n) - 3 - 12) / 14
        endif
        if ((n) - 3) mod 14 eq 13
        nop
        ld a, (hl)
        ld b, ((n) - 3 - 13) / 14
        endif
        djnz $
        endif
        endm

        org 4000h
        db "AB"                     ; cartridge ID
        dw Init                     ; INIT
        dw 0, 0, 0                  ; STATEMENT, DEVICE, TEXT: none
        ds 4010h - $, 0

Init:
        di
        include "slot.asm"          ; our slot into page 2 too
        ld a, 1
        ld (BANK), a
        ld (BANK_AT_8000), a
        ld hl, UNITS
        ld de, LEFT
        ld bc, 3
        ldir
        ; Tones and noise off, every volume 0: the DAC at 0, where the samples start from.
        ld a, PSG_MIXER
        out (PSG_ADDRESS), a
        ld a, MIXER_SILENT
        out (PSG_DATA), a
        call Silence
        ld hl, 8000h
        ld de, UNITS_PER_BANK
        jp Unit

; One unit: six samples, each PERIOD cycles. In each, the volume's register is selected and
; the nibble taken in PRE cycles, the same in every one, then written (12 cycles); what
; follows fills the rest.
PRE             equ 56
POST            equ PERIOD - PRE - 12

Unit:
        ld a, PSG_VOLUME_A          ; 8   A: byte 0, high
        out (PSG_ADDRESS), a        ; 12
        ld a, (hl)                  ; 8
        rrca                        ; 5
        rrca                        ; 5
        rrca                        ; 5
        rrca                        ; 5
        and 0Fh                     ; 8
        out (PSG_DATA), a           ; 12
        ; The count of units left, down by one: 108 cycles.
        ld a, (LEFT)                ; 14
        sub 1                       ; 8
        ld (LEFT), a                ; 14
        ld a, (LEFT + 1)            ; 14
        sbc a, 0                    ; 8
        ld (LEFT + 1), a            ; 14
        ld a, (LEFT + 2)            ; 14
        sbc a, 0                    ; 8
        ld (LEFT + 2), a            ; 14
        WAIT POST - 108

        ld a, PSG_VOLUME_A + 1      ; B: byte 0, low
        out (PSG_ADDRESS), a
        ld a, (hl)
        and 0Fh
        nop
        nop
        nop
        nop
        out (PSG_DATA), a
        inc hl                      ; 7
        WAIT POST - 7

        ld a, PSG_VOLUME_A + 2      ; C: byte 1, high
        out (PSG_ADDRESS), a
        ld a, (hl)
        rrca
        rrca
        rrca
        rrca
        and 0Fh
        out (PSG_DATA), a
        WAIT POST

        ld a, PSG_VOLUME_A          ; A: byte 1, low
        out (PSG_ADDRESS), a
        ld a, (hl)
        and 0Fh
        nop
        nop
        nop
        nop
        out (PSG_DATA), a
        inc hl                      ; 7
        WAIT POST - 7

        ld a, PSG_VOLUME_A + 1      ; B: byte 2, high
        out (PSG_ADDRESS), a
        ld a, (hl)
        rrca
        rrca
        rrca
        rrca
        and 0Fh
        out (PSG_DATA), a
        WAIT POST

        ld a, PSG_VOLUME_A + 2      ; C: byte 2, low
        out (PSG_ADDRESS), a
        ld a, (hl)
        and 0Fh
        nop
        nop
        nop
        nop
        out (PSG_DATA), a
        inc hl                      ; 7
        ld a, (LEFT + 2)            ; 14  the last unit played: the count below 0
        rla                         ; 5
        jp c, Done                  ; 11
        dec de                      ; 7
        ld a, d                     ; 5
        or e                        ; 5
        jp z, NextBank              ; 11
        WAIT POST - 65 - 11
        jp Unit                     ; 11

; The bank's last unit played: on to the next, in the time the wait above takes.
NextBank:
        ld de, UNITS_PER_BANK       ; 11
        ld hl, 8000h                ; 11
        ld a, (BANK)                ; 14
        inc a                       ; 5
        ld (BANK), a                ; 14
        ld (BANK_AT_8000), a        ; 14
        WAIT POST - 65 - 69 - 11
        jp Unit                     ; 11

Done:
        call Silence
        ei
Park:
        halt
        jr Park

; The three volumes 0.
Silence:
        ld b, PSG_VOLUME_A
SilenceNext:
        ld a, b
        out (PSG_ADDRESS), a
        xor a
        out (PSG_DATA), a
        inc b
        ld a, b
        cp PSG_VOLUME_A + 3
        jr nz, SilenceNext
        ret

        ds 7FFDh - $, 0FFh
UNITS:  db 0, 0, 0                  ; written by the image's maker
