; Puts the cartridge's slot, as page 1 (4000h-7FFFh) has it, into page 2 (8000h-BFFFh) too,
; where the ASCII16 mapper's banks appear. Leaves interrupts off. Included by both players.
;   [TH]  MSX2 Technical Handbook (ASCII, 1987): appendix 1 (BIOS: ENASLT, RSLREG),
;         appendix 4 (work area: EXPTBL, SLTTBL).

ENASLT          equ 0024h           ; [TH]
RSLREG          equ 0138h
EXPTBL          equ 0FCC1h          ; [TH]; SLTTBL at 0FCC5h

        call RSLREG
        rrca
        rrca
        and 3                       ; primary slot of page 1
        ld c, a
        ld b, 0
        ld hl, EXPTBL
        add hl, bc
        ld a, (hl)
        and 80h
        jr z, PickedSlot            ; not expanded
        or c
        ld c, a
        inc hl                      ; SLTTBL follows EXPTBL
        inc hl
        inc hl
        inc hl
        ld a, (hl)
        and 0Ch                     ; its secondary slot for page 1
PickedSlot:
        or c
        ld h, 80h
        call ENASLT                 ; leaves interrupts off
