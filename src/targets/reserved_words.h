/*
 * Supplies the constant word tables against which a proposed picture name is checked. Each table
 * is an array of string views over literals, so it lasts for the whole program and a span over it
 * stays valid; inline gives all the sources that include it one shared definition. In targets.cpp
 * an array is paired with a phrase saying what its words are, and chosenName walks the pairs in
 * order, stopping at the first equal word. The lists therefore need no sorting and may overlap:
 * order settles only which reason is reported. Unless a row folds case, a word must be spelled
 * here exactly as its consumer spells it.
 */
#pragma once
// The words that a name may not be in the consumers of the targets: keywords, reserved words,
// mnemonics, registers, directives, and the names a file and its usage line use. The target table
// puts them together, a few lists a row; the consumers' tests try every word of a row's lists.
#include <string_view>

namespace nubrix::convert::words {

// C from C89 to C23, with GNU C's asm and typeof.
inline constexpr std::string_view cKeywords[]{
    "auto",         "break",  "case",          "char",    "const",    "continue",  "default",
    "do",           "double", "else",          "enum",    "extern",   "float",     "for",
    "goto",         "if",     "inline",        "int",     "long",     "register",  "restrict",
    "return",       "short",  "signed",        "sizeof",  "static",   "struct",    "switch",
    "typedef",      "union",  "unsigned",      "void",    "volatile", "while",     "bool",
    "true",         "false",  "alignas",       "alignof", "nullptr",  "constexpr", "static_assert",
    "thread_local", "typeof", "typeof_unqual", "asm"};

// C++20, besides those of C: an Arduino sketch is C++.
inline constexpr std::string_view cppKeywords[]{
    "and",       "and_eq",       "bitand",   "bitor",     "catch",    "char8_t",
    "char16_t",  "char32_t",     "class",    "compl",     "concept",  "consteval",
    "constinit", "const_cast",   "co_await", "co_return", "co_yield", "decltype",
    "delete",    "dynamic_cast", "explicit", "export",    "friend",   "mutable",
    "namespace", "new",          "noexcept", "not",       "not_eq",   "operator",
    "or",        "or_eq",        "private",  "protected", "public",   "reinterpret_cast",
    "requires",  "static_cast",  "template", "this",      "throw",    "try",
    "typeid",    "typename",     "using",    "virtual",   "wchar_t",  "xor",
    "xor_eq"};

// The 8-bit compilers' own: cc65's and SDCC's storage classes and calling conventions.
inline constexpr std::string_view smallCKeywords[]{
    "fastcall",  "cdecl",    "near",      "far",    "code",      "data",  "xdata",
    "idata",     "pdata",    "bit",       "sbit",   "sfr",       "sfr16", "sfr32",
    "interrupt", "critical", "reentrant", "banked", "nonbanked", "at",    "naked"};

// What the header and the program around it name: the C library's, avr-libc's and Arduino's.
inline constexpr std::string_view cHeaderNames[]{"main",
                                                 "NULL",
                                                 "size_t",
                                                 "int8_t",
                                                 "uint8_t",
                                                 "int16_t",
                                                 "uint16_t",
                                                 "int32_t",
                                                 "uint32_t",
                                                 "int64_t",
                                                 "uint64_t",
                                                 "intptr_t",
                                                 "uintptr_t",
                                                 "PROGMEM",
                                                 "U8X8_PROGMEM",
                                                 "pgm_read_byte",
                                                 "byte",
                                                 "word",
                                                 "boolean",
                                                 "NUBRIX_FLASH",
                                                 "NUBRIX_FLASH_BYTE",
                                                 "nubrix_rle_expand",
                                                 "nubrix_rle_expand_flash",
                                                 "nubrix_rle_columns_expand",
                                                 "nubrix_rle_columns_expand_flash"};

// Python 3, which MicroPython shares.
inline constexpr std::string_view pythonKeywords[]{
    "False", "None",     "True",  "and",    "as",   "assert", "async",  "await",    "break",
    "class", "continue", "def",   "del",    "elif", "else",   "except", "finally",  "for",
    "from",  "global",   "if",    "import", "in",   "is",     "lambda", "nonlocal", "not",
    "or",    "pass",     "raise", "return", "try",  "while",  "with",   "yield"};

// What the .py file itself uses.
inline constexpr std::string_view microPythonNames[]{"framebuf",
                                                     "FrameBuffer",
                                                     "bytearray",
                                                     "tuple",
                                                     "frame",
                                                     "nubrix_rle_expand",
                                                     "nubrix_rle_columns_expand"};

// Rust 2021, the strict and the reserved keywords.
inline constexpr std::string_view rustKeywords[]{
    "as",       "async",  "await",    "break",  "const",   "continue", "crate", "dyn",    "else",
    "enum",     "extern", "false",    "fn",     "for",     "if",       "impl",  "in",     "let",
    "loop",     "match",  "mod",      "move",   "mut",     "pub",      "ref",   "return", "self",
    "Self",     "static", "struct",   "super",  "trait",   "true",     "type",  "unsafe", "use",
    "where",    "while",  "abstract", "become", "box",     "do",       "final", "gen",    "macro",
    "override", "priv",   "try",      "typeof", "unsized", "virtual",  "yield"};

// The 6502's, the 65C02's, the 65816's and the undocumented ones: a label of that name
// assembles as the instruction in 64tass, ACME and xa.
inline constexpr std::string_view mnemonics6502[]{
    "adc",  "and",  "asl",  "bcc",  "bcs",  "beq",  "bit",  "bmi",  "bne",  "bpl",  "brk",  "bvc",  "bvs",
    "clc",  "cld",  "cli",  "clv",  "cmp",  "cpx",  "cpy",  "dec",  "dex",  "dey",  "eor",  "inc",  "inx",
    "iny",  "jmp",  "jsr",  "lda",  "ldx",  "ldy",  "lsr",  "nop",  "ora",  "pha",  "php",  "pla",  "plp",
    "rol",  "ror",  "rti",  "rts",  "sbc",  "sec",  "sed",  "sei",  "sta",  "stx",  "sty",  "tax",  "tay",
    "tsx",  "txa",  "txs",  "tya",  "bra",  "phx",  "phy",  "plx",  "ply",  "stz",  "trb",  "tsb",  "stp",
    "wai",  "bbr0", "bbr1", "bbr2", "bbr3", "bbr4", "bbr5", "bbr6", "bbr7", "bbs0", "bbs1", "bbs2", "bbs3",
    "bbs4", "bbs5", "bbs6", "bbs7", "rmb0", "rmb1", "rmb2", "rmb3", "rmb4", "rmb5", "rmb6", "rmb7", "smb0",
    "smb1", "smb2", "smb3", "smb4", "smb5", "smb6", "smb7", "brl",  "cop",  "jml",  "jsl",  "mvn",  "mvp",
    "pea",  "pei",  "per",  "phb",  "phd",  "phk",  "plb",  "pld",  "rep",  "rtl",  "sep",  "tcd",  "tcs",
    "tdc",  "tsc",  "txy",  "tyx",  "wdm",  "xba",  "xce",  "ahx",  "alr",  "anc",  "ane",  "arr",  "asr",
    "axs",  "dcm",  "dcp",  "ins",  "isb",  "isc",  "jam",  "kil",  "lax",  "lds",  "lxa",  "rla",  "rra",
    "sax",  "sbx",  "sha",  "shs",  "shx",  "shy",  "slo",  "sre",  "tas",  "xaa"};

// What ca65 reads as a register or an address size.
inline constexpr std::string_view registers6502[]{"a", "x", "y", "s", "z"};

// 64tass's other names of branches and its long branches.
inline constexpr std::string_view tassAliases[]{"bge", "blt", "gcc", "gcs", "geq", "gne", "gmi",
                                                "gpl", "gvc", "gvs", "gra", "gge", "glt"};

// The Z80's, with the undocumented shift.
inline constexpr std::string_view mnemonicsZ80[]{
    "adc",  "add",  "and",  "bit",  "call", "ccf",  "cp",  "cpd",  "cpdr", "cpi",  "cpir", "cpl",
    "daa",  "dec",  "di",   "djnz", "ei",   "ex",   "exx", "halt", "im",   "in",   "inc",  "ind",
    "indr", "ini",  "inir", "jp",   "jr",   "ld",   "ldd", "lddr", "ldi",  "ldir", "neg",  "nop",
    "or",   "otdr", "otir", "out",  "outd", "outi", "pop", "push", "res",  "ret",  "reti", "retn",
    "rl",   "rla",  "rlc",  "rlca", "rld",  "rr",   "rra", "rrc",  "rrca", "rrd",  "rst",  "sbc",
    "scf",  "set",  "sla",  "sll",  "sli",  "sl1",  "sra", "srl",  "sub",  "xor"};

// The Z80's registers and conditions.
inline constexpr std::string_view registersZ80[]{"a",   "b",   "c",  "d",  "e",  "h",  "l",  "i",   "r",
                                                 "af",  "bc",  "de", "hl", "sp", "ix", "iy", "ixh", "ixl",
                                                 "iyh", "iyl", "xh", "xl", "yh", "yl", "hx", "lx",  "hy",
                                                 "ly",  "nz",  "z",  "nc", "po", "pe", "p",  "m"};

// Pasmo's and z80asm's directives.
inline constexpr std::string_view directivesZ80[]{
    "org",  "equ",  "defl",   "defb",    "db",   "defw",   "dw",   "defs",  "ds",    "defm",
    "dm",   "defz", "incbin", "include", "end",  "if",     "else", "endif", "macro", "endm",
    "rept", "irp",  "local",  "proc",    "endp", "public", "seek", "binary"};

// The x86's registers, 16- to 64-bit, and the vector ones.
inline constexpr std::string_view registersX86[]{
    "al",    "ah",    "ax",    "eax",   "rax",   "bl",    "bh",    "bx",    "ebx",   "rbx",   "cl",
    "ch",    "cx",    "ecx",   "rcx",   "dl",    "dh",    "dx",    "edx",   "rdx",   "si",    "esi",
    "rsi",   "sil",   "di",    "edi",   "rdi",   "dil",   "sp",    "esp",   "rsp",   "spl",   "bp",
    "ebp",   "rbp",   "bpl",   "ip",    "eip",   "rip",   "cs",    "ds",    "es",    "fs",    "gs",
    "ss",    "r8",    "r8b",   "r8w",   "r8d",   "r8l",   "r9",    "r9b",   "r9w",   "r9d",   "r9l",
    "r10",   "r10b",  "r10w",  "r10d",  "r10l",  "r11",   "r11b",  "r11w",  "r11d",  "r11l",  "r12",
    "r12b",  "r12w",  "r12d",  "r12l",  "r13",   "r13b",  "r13w",  "r13d",  "r13l",  "r14",   "r14b",
    "r14w",  "r14d",  "r14l",  "r15",   "r15b",  "r15w",  "r15d",  "r15l",  "cr0",   "dr0",   "cr1",
    "dr1",   "cr2",   "dr2",   "cr3",   "dr3",   "cr4",   "dr4",   "cr5",   "dr5",   "cr6",   "dr6",
    "cr7",   "dr7",   "cr8",   "dr8",   "cr9",   "dr9",   "cr10",  "dr10",  "cr11",  "dr11",  "cr12",
    "dr12",  "cr13",  "dr13",  "cr14",  "dr14",  "cr15",  "dr15",  "st0",   "mm0",   "tr0",   "k0",
    "st1",   "mm1",   "tr1",   "k1",    "st2",   "mm2",   "tr2",   "k2",    "st3",   "mm3",   "tr3",
    "k3",    "st4",   "mm4",   "tr4",   "k4",    "st5",   "mm5",   "tr5",   "k5",    "st6",   "mm6",
    "tr6",   "k6",    "st7",   "mm7",   "tr7",   "k7",    "bnd0",  "bnd1",  "bnd2",  "bnd3",  "xmm0",
    "ymm0",  "zmm0",  "xmm1",  "ymm1",  "zmm1",  "xmm2",  "ymm2",  "zmm2",  "xmm3",  "ymm3",  "zmm3",
    "xmm4",  "ymm4",  "zmm4",  "xmm5",  "ymm5",  "zmm5",  "xmm6",  "ymm6",  "zmm6",  "xmm7",  "ymm7",
    "zmm7",  "xmm8",  "ymm8",  "zmm8",  "xmm9",  "ymm9",  "zmm9",  "xmm10", "ymm10", "zmm10", "xmm11",
    "ymm11", "zmm11", "xmm12", "ymm12", "zmm12", "xmm13", "ymm13", "zmm13", "xmm14", "ymm14", "zmm14",
    "xmm15", "ymm15", "zmm15", "xmm16", "ymm16", "zmm16", "xmm17", "ymm17", "zmm17", "xmm18", "ymm18",
    "zmm18", "xmm19", "ymm19", "zmm19", "xmm20", "ymm20", "zmm20", "xmm21", "ymm21", "zmm21", "xmm22",
    "ymm22", "zmm22", "xmm23", "ymm23", "zmm23", "xmm24", "ymm24", "zmm24", "xmm25", "ymm25", "zmm25",
    "xmm26", "ymm26", "zmm26", "xmm27", "ymm27", "zmm27", "xmm28", "ymm28", "zmm28", "xmm29", "ymm29",
    "zmm29", "xmm30", "ymm30", "zmm30", "xmm31", "ymm31", "zmm31"};

// NASM's prefixes, sizes, operators and directives: a label of that name fails.
inline constexpr std::string_view wordsNasm[]{
    "rep",    "repe",     "repne",   "repz",  "repnz",    "lock",     "wait",     "o16",    "o32",
    "o64",    "a16",      "a32",     "a64",   "xacquire", "xrelease", "bnd",      "nobnd",  "byte",
    "word",   "dword",    "qword",   "tword", "oword",    "yword",    "zword",    "near",   "far",
    "short",  "strict",   "abs",     "rel",   "seg",      "wrt",      "nosplit",  "to",     "org",
    "bits",   "use16",    "use32",   "use64", "section",  "segment",  "absolute", "extern", "global",
    "common", "cpu",      "default", "float", "times",    "incbin",   "equ",      "align",  "alignb",
    "struc",  "endstruc", "istruc",  "at",    "iend",     "static",   "required"};

// The AVR's registers and pointer halves.
inline constexpr std::string_view registersAvr[]{
    "r0",  "r1",  "r2",  "r3",  "r4",  "r5",  "r6",  "r7",  "r8",  "r9",  "r10", "r11", "r12", "r13",
    "r14", "r15", "r16", "r17", "r18", "r19", "r20", "r21", "r22", "r23", "r24", "r25", "r26", "r27",
    "r28", "r29", "r30", "r31", "x",   "y",   "z",   "xl",  "xh",  "yl",  "yh",  "zl",  "zh"};

// AVRA's functions of expressions, and the load the usage line names.
inline constexpr std::string_view functionsAvra[]{"low",  "high", "byte2", "byte3", "byte4", "lwrd",
                                                  "hwrd", "page", "exp2",  "log2",  "abs",   "lpm"};

// The names of the usage lines, of one picture and of frames (frame i).
inline constexpr std::string_view usageAdafruit[]{"display", "x", "y", "WHITE", "i"};
// The words u8g2, x and y stand in the drawXBMP line for one picture, and i indexes the array in
// the line for several frames. An array named u8g2 would clash with the object that line calls, so
// chosenName turns it into picture_u8g2 and gives "a name of the usage line" as the reason. The
// width and height constants need no entry, since they are built from the picture's own name. An
// identifier added to either line of this target belongs in this list as well.
inline constexpr std::string_view usageU8g2[]{"u8g2", "x", "y", "i"};
// Two rows of the target table share this list through cLists, so it joins the words of both: x
// and y come from the line of the plain C header, p is the page number in the line of ssd1306, and
// i is the frame index in both lines for frames. A picture called p is therefore renamed to
// picture_p for the plain header too, though that header's own line has no p. Removing a word
// because one of the two rows does not use it would let the clash back into the other.
inline constexpr std::string_view usagePlace[]{"x", "y", "p", "i"};
// The first three words come from the blit line for one picture, and i from the line that picks
// one of several frames. Whole names are compared, not parts of them: x becomes picture_x, while
// x2 or display_old pass unchanged. The keywords and the names used by the .py file sit in lists
// of their own that are searched earlier, so a word found there is reported with that reason
// instead of this one.
inline constexpr std::string_view usageMicroPython[]{"display", "x", "y", "i"};
// Both words are types that stand in the usage line for one picture and again in the one for
// frames, where a constant of the same name would make the line ambiguous to its reader. They are
// written in the mixed case of the embedded-graphics crate, and a comparison that keeps case
// matches only that spelling: ImageRaw is renamed to picture_ImageRaw, but imageraw would pass.
// The functions that the .rs file defines are kept apart in rustNames, so that the reason given to
// the user tells the two cases apart.
inline constexpr std::string_view usageRust[]{"ImageRaw", "BinaryColor"};
// What the .rs file itself defines.
inline constexpr std::string_view rustNames[]{"nubrix_rle_expand", "nubrix_rle_columns_expand"};

}  // namespace nubrix::convert::words
