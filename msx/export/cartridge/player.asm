; Plays a register stream of the YM2413 and the PSG from an ASCII16 cartridge: bank 0 (this
; code) stays at 4000h-7FFFh, the stream is banked in at 8000h-BFFFh. Assembled with pasmo;
; cartridgerom.cpp appends the stream from bank 1 on.
;
; The stream, one tick (1/60 s) after another:
;   00h-3Fh r, v   write v to YM2413 register r
;   40h-4Dh r, v   write v to PSG register r - 40h
;   80h-FEh        the next writes come (byte - 7Fh) ticks later
;   FFh            the end: keys off, the PSG's volumes 0, then silence
;   (4Eh-7Fh are not used)
; It runs on from the last byte of a bank to the first byte of the next.
;
; Sources of the hardware facts:
;   [TH]  MSX2 Technical Handbook (ASCII, 1987): appendix 1 (BIOS: ENASLT, RSLREG),
;         appendix 4 (work area: EXPTBL, SLTTBL, JIFFY), chapter 4 section 2.1.1 (VDP
;         R#8-R#23 saved at FFE7h-FFF6h, so R#9 at FFE8h).
;   [VDP] V9938 register table: R#9 bit 1 (NT) set for PAL, 313 lines.
;   [ID]  BIOS ID bytes: 002Dh is the MSX version (0 = MSX1); on an MSX1 the interrupt
;         rate is bit 7 of 002Bh (1 = 50 Hz). Values read back in openMSX: C-BIOS_MSX2+
;         2Bh=A1h FFE8h=02h, C-BIOS_MSX2+_JP 2Bh=00h FFE8h=00h, C-BIOS_MSX1 2Dh=00h.
;   [NOTES] measured on openMSX 18's MSX-MUSIC: ports 7Ch/7Dh; at least 12 cycles after
;         an address write and 84 after a data write, or the NukeYKT core drops the write.
;   [OM]  openMSX 18 behaviour, measured: ASCII16 selects the bank at 8000h-BFFFh by a
;         write to 7000h-77FFh; the VDP interrupt comes every 59736 cycles at 60 Hz and
;         71364 at 50 Hz (262 and 313 lines of 228 cycles of the 3579545 Hz clock); the
;         PSG takes its register number at port A0h and the value at A1h.

OPLL_ADDRESS    equ 7Ch             ; [NOTES]
OPLL_DATA       equ 7Dh
PSG_ADDRESS     equ 0A0h            ; [OM]
PSG_DATA        equ 0A1h
PSG_VOLUME_A    equ 8               ; 8-10: the channels' volumes
BANK_AT_8000    equ 7000h           ; [OM]

BIOS_ID         equ 002Bh           ; [ID]
MSX_VERSION     equ 002Dh
JIFFY           equ 0FC9Eh          ; [TH]
RG9SAV          equ 0FFE8h          ; [TH], [VDP]

; Work area in page 3. The shadow holds what each chip register was last given, 256-byte
; aligned so that D = high byte and E = register address it.
SHADOW          equ 0C000h
POINTER         equ 0C040h          ; next stream byte, 8000h-BFFFh
BANK            equ 0C042h          ; the bank at 8000h
WAIT            equ 0C043h          ; ticks until the next writes
CLOCK           equ 0C044h          ; ticks due: 24-bit fraction, then the whole ticks
STEP            equ 0C048h          ; ticks per VDP interrupt, the same layout
LAST_JIFFY      equ 0C04Ch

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
        ld hl, 8000h
        ld (POINTER), hl
        xor a
        ld (WAIT), a
        ld hl, SHADOW               ; the chip starts with every register 0
        ld de, SHADOW + 1
        ld bc, 63
        ld (hl), a
        ldir

        ; 50 or 60 Hz, then the 1/60 s ticks a frame lasts.
        ld a, (MSX_VERSION)
        or a
        jr z, Msx1Rate
        ld a, (RG9SAV)
        and 2
        jr PickStep
Msx1Rate:
        ld a, (BIOS_ID)
        and 80h
PickStep:
        ld hl, Step60
        jr z, CopyStep
        ld hl, Step50
CopyStep:
        push hl
        ld de, STEP
        ld bc, 4
        ldir
        ; The clock starts half a frame ahead, so each tick plays within half a frame
        ; of its time.
        pop hl
        ld de, CLOCK
        ld c, 4
        ldir
        ld hl, CLOCK + 3
        srl (hl)
        dec hl
        rr (hl)
        dec hl
        rr (hl)
        dec hl
        rr (hl)

        ; Tick 0 on a frame boundary: the first HALT may only take an interrupt left
        ; pending while they were off.
        ei
        halt
        ld a, (JIFFY)
        ld c, a
Sync:
        halt
        ld a, (JIFFY)
        cp c
        jr z, Sync
        ld (LAST_JIFFY), a
        call Tick

Frame:
        halt                        ; any interrupt wakes it: count frames by JIFFY
        ld a, (JIFFY)
        ld c, a
        ld hl, LAST_JIFFY
        sub (hl)
        jr z, Frame
        ld (hl), c
        ld b, a
AddStep:
        push bc
        ld hl, CLOCK
        ld de, STEP
        ld b, 4
        or a
AddByte:
        ld a, (de)
        adc a, (hl)
        ld (hl), a
        inc hl
        inc de
        djnz AddByte
        pop bc
        djnz AddStep
DueTicks:
        ld hl, CLOCK + 3
        ld a, (hl)
        or a
        jr z, Frame
        dec (hl)
        call Tick
        jr DueTicks

; 59736 x 60 / 3579545 and 71364 x 60 / 3579545 ticks, times 2^24 [OM].
Step60: db 7Eh, 54h, 00h, 01h       ; 1.0012893
Step50: db 0F3h, 39h, 32h, 01h      ; 1.1961967

; One tick: the writes due now, up to the next wait.
Tick:
        ld a, (WAIT)
        or a
        jr z, ReadTick
        dec a
        ld (WAIT), a
        ret nz
ReadTick:
        ld hl, (POINTER)
        ld d, SHADOW / 256
NextByte:
        call NextStreamByte
        cp 40h
        jr nc, Control
        out (OPLL_ADDRESS), a
        ld e, a
        call NextStreamByte         ; 60 cycles and more: past the 12 an address needs
        out (OPLL_DATA), a
        ld (de), a
        ex (sp), hl                 ; 40 cycles so that, with the loop back, a data write
        ex (sp), hl                 ; is 84 and more cycles before the next address
        jr NextByte
Control:
        cp 80h
        jr c, PsgWrite
        inc a
        jr z, Finish
        sub 80h                     ; ticks to wait, 1-127
        ld (WAIT), a
        ld (POINTER), hl
        ret

; Interrupts off between the register and its value: a handler that selected another PSG
; register in between (the joystick ports are PSG registers) would send the value there.
PsgWrite:
        sub 40h
        ld b, a
        call NextStreamByte
        ld c, a
        ld a, b
        di
        out (PSG_ADDRESS), a
        ld a, c
        out (PSG_DATA), a
        ei
        jr NextByte

; A = (HL), HL on to the next byte, into the next bank after BFFFh.
NextStreamByte:
        ld a, (hl)
        inc hl
        bit 6, h
        ret z
        ld h, 80h
        push af
        ld a, (BANK)
        inc a
        ld (BANK), a
        ld (BANK_AT_8000), a
        pop af
        ret

; Keys off on all nine channels and the rhythm, the PSG's three channels silent, then
; nothing more.
Finish:
        ld d, SHADOW / 256
        ld e, 20h
KeyOff:
        ld a, e
        ld b, 0EFh
        call WriteMasked
        inc e
        ld a, e
        cp 29h
        jr nz, KeyOff
        ld e, 0Eh
        ld b, 0E0h
        call WriteMasked
        ld b, PSG_VOLUME_A
PsgOff:
        ld a, b
        di
        out (PSG_ADDRESS), a
        xor a
        out (PSG_DATA), a
        ei
        inc b
        ld a, b
        cp PSG_VOLUME_A + 3
        jr nz, PsgOff
Park:
        halt
        jr Park

; Register E gets its shadow ANDed with B.
WriteMasked:
        ld a, e
        out (OPLL_ADDRESS), a
        ld a, (de)
        and b
        ex (sp), hl
        ex (sp), hl
        out (OPLL_DATA), a
        ld (de), a
        ex (sp), hl
        ex (sp), hl
        ex (sp), hl
        ex (sp), hl
        ret

        ds 8000h - $, 0FFh
