#include "host/host_file_names.h"

#include <array>

namespace nubrix::host {
namespace {

// The Unicode characters of the code page 437 codes 127 to 255, one code a row.
constexpr std::array<char32_t, 129> upperCodes{
    0x2302,  // 127 ⌂
    0x00C7,  // 128 Ç
    0x00FC,  // 129 ü
    0x00E9,  // 130 é
    0x00E2,  // 131 â
    0x00E4,  // 132 ä
    0x00E0,  // 133 à
    0x00E5,  // 134 å
    0x00E7,  // 135 ç
    0x00EA,  // 136 ê
    0x00EB,  // 137 ë
    0x00E8,  // 138 è
    0x00EF,  // 139 ï
    0x00EE,  // 140 î
    0x00EC,  // 141 ì
    0x00C4,  // 142 Ä
    0x00C5,  // 143 Å
    0x00C9,  // 144 É
    0x00E6,  // 145 æ
    0x00C6,  // 146 Æ
    0x00F4,  // 147 ô
    0x00F6,  // 148 ö
    0x00F2,  // 149 ò
    0x00FB,  // 150 û
    0x00F9,  // 151 ù
    0x00FF,  // 152 ÿ
    0x00D6,  // 153 Ö
    0x00DC,  // 154 Ü
    0x00A2,  // 155 ¢
    0x00A3,  // 156 £
    0x00A5,  // 157 ¥
    0x20A7,  // 158 ₧
    0x0192,  // 159 ƒ
    0x00E1,  // 160 á
    0x00ED,  // 161 í
    0x00F3,  // 162 ó
    0x00FA,  // 163 ú
    0x00F1,  // 164 ñ
    0x00D1,  // 165 Ñ
    0x00AA,  // 166 ª
    0x00BA,  // 167 º
    0x00BF,  // 168 ¿
    0x2310,  // 169 ⌐
    0x00AC,  // 170 ¬
    0x00BD,  // 171 ½
    0x00BC,  // 172 ¼
    0x00A1,  // 173 ¡
    0x00AB,  // 174 «
    0x00BB,  // 175 »
    0x2591,  // 176 ░
    0x2592,  // 177 ▒
    0x2593,  // 178 ▓
    0x2502,  // 179 │
    0x2524,  // 180 ┤
    0x2561,  // 181 ╡
    0x2562,  // 182 ╢
    0x2556,  // 183 ╖
    0x2555,  // 184 ╕
    0x2563,  // 185 ╣
    0x2551,  // 186 ║
    0x2557,  // 187 ╗
    0x255D,  // 188 ╝
    0x255C,  // 189 ╜
    0x255B,  // 190 ╛
    0x2510,  // 191 ┐
    0x2514,  // 192 └
    0x2534,  // 193 ┴
    0x252C,  // 194 ┬
    0x251C,  // 195 ├
    0x2500,  // 196 ─
    0x253C,  // 197 ┼
    0x255E,  // 198 ╞
    0x255F,  // 199 ╟
    0x255A,  // 200 ╚
    0x2554,  // 201 ╔
    0x2569,  // 202 ╩
    0x2566,  // 203 ╦
    0x2560,  // 204 ╠
    0x2550,  // 205 ═
    0x256C,  // 206 ╬
    0x2567,  // 207 ╧
    0x2568,  // 208 ╨
    0x2564,  // 209 ╤
    0x2565,  // 210 ╥
    0x2559,  // 211 ╙
    0x2558,  // 212 ╘
    0x2552,  // 213 ╒
    0x2553,  // 214 ╓
    0x256B,  // 215 ╫
    0x256A,  // 216 ╪
    0x2518,  // 217 ┘
    0x250C,  // 218 ┌
    0x2588,  // 219 █
    0x2584,  // 220 ▄
    0x258C,  // 221 ▌
    0x2590,  // 222 ▐
    0x2580,  // 223 ▀
    0x03B1,  // 224 α
    0x00DF,  // 225 ß
    0x0393,  // 226 Γ
    0x03C0,  // 227 π
    0x03A3,  // 228 Σ
    0x03C3,  // 229 σ
    0x00B5,  // 230 µ
    0x03C4,  // 231 τ
    0x03A6,  // 232 Φ
    0x0398,  // 233 Θ
    0x03A9,  // 234 Ω
    0x03B4,  // 235 δ
    0x221E,  // 236 ∞
    0x03C6,  // 237 φ
    0x03B5,  // 238 ε
    0x2229,  // 239 ∩
    0x2261,  // 240 ≡
    0x00B1,  // 241 ±
    0x2265,  // 242 ≥
    0x2264,  // 243 ≤
    0x2320,  // 244 ⌠
    0x2321,  // 245 ⌡
    0x00F7,  // 246 ÷
    0x2248,  // 247 ≈
    0x00B0,  // 248 °
    0x2219,  // 249 ∙
    0x00B7,  // 250 ·
    0x221A,  // 251 √
    0x207F,  // 252 ⁿ
    0x00B2,  // 253 ²
    0x25A0,  // 254 ■
    0x00A0,  // 255 no-break space
};

char32_t unicodeOf(std::uint8_t code) {
    if (code < 127) return code;
    return upperCodes.at(code - 127);
}

void appendUtf8(std::string& text, char32_t c) {
    if (c < 0x80) {
        text += static_cast<char>(c);
    } else if (c < 0x800) {
        text += static_cast<char>(0xC0 | (c >> 6));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        text += static_cast<char>(0xE0 | (c >> 12));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::string hostFileName(std::string_view component) {
    std::string name;
    for (const char byte : component) appendUtf8(name, unicodeOf(static_cast<std::uint8_t>(byte)));
    return name;
}

}  // namespace nubrix::host
