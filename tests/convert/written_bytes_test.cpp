// The bytes each target writes, pinned: every target, layout and compression, with --frames and
// without, --extern, --to c and standard output, as digests of what the converter wrote when its
// writers still built each file whole in a string. The writers now write as they go, into the
// output file or into a string (the page's module): both must give these bytes.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <map>

#include "images/artwork.h"
#include "images/layouts.h"
#include "support/converter_helpers.h"
#include "support/programs.h"
#include "support/temporary_folder.h"
#include "targets/c_array.h"
#include "targets/targets.h"

namespace nubrix::convert {
namespace {

using testing::bytesOf;
using testing::randomPicture;
using testing::runConvert;

// FNV-1a, 64 bits: enough to tell one text from another.
std::uint64_t digest(std::string_view bytes, std::uint64_t hash = 14695981039346656037ULL) {
    // The hash comes in as a parameter so that calls can be chained: digesting "ab" and then "c"
    // from that result gives the digest of "abc". Empty input returns the hash it was given.
    for (const char c : bytes) {
        // Where char is signed, a byte of 0x80 or more would be widened with its sign and flip the
        // upper 56 bits as well. The cast keeps the digest the same on each platform.
        hash ^= static_cast<unsigned char>(c);
        // The order, first the exclusive or and then the product, is what makes this FNV-1a and
        // not FNV-1. The product is meant to wrap modulo 2 to the 64th, which unsigned arithmetic
        // guarantees. Changing either step would invalidate all the pinned rows.
        hash *= 1099511628211ULL;
    }
    return hash;
}

// Every file of a folder, by name: each name, a NUL, its contents.
struct Written {
    // Counts the contents alone; the names go into the hash but not into the size.
    std::size_t size = 0;
    // The same start value as digest's default. add passes the running hash on explicitly, so the
    // first file starts from here.
    std::uint64_t hash = 14695981039346656037ULL;
    // Adds one file to the running digest. The result depends on the order of the calls, so the
    // caller has to add the files in a fixed order.
    void add(std::string_view name, std::string_view contents) {
        // The inner call runs first: it takes the hash so far through the name and its NUL, and
        // the outer one goes on through the contents. The NUL keeps the border between the two:
        // without it, a file "a" holding "bc" would hash like a file "ab" holding "c". Adding '\0'
        // as a char appends a real byte, where adding the literal "\0" would append nothing.
        hash = digest(contents, digest(std::string(name) + '\0', hash));
        size += contents.size();
    }
    // Gives the result as a line in the form of the table below, so that the rows in a failure
    // message can be pasted into it. For the call "--to c -o pic.c" with 5127 bytes it reads
    // {"--to c -o pic.c", {5127, 0xb141090072696ac3}}, with the comma at its end.
    std::string row(const std::string& arguments) const {
        // Room enough: a 64-bit size has at most 20 digits, which with the braces, the ", 0x", 16
        // hex digits and the closing NUL makes 43 characters.
        char text[64];
        // The width of 016 keeps leading zeros, as in 0x0afbc600b39643d3, so the hashes line up in
        // the table. PRIx64 is the right length for uint64_t whichever type the platform uses for
        // it.
        std::snprintf(text, sizeof text, "{%zu, 0x%016" PRIx64 "}", size, hash);
        return "{\"" + arguments + "\", " + text + "},";
    }
};

// A random picture, one with a blank half (runs for the compression) and a blank one.
std::vector<Bitmap> pictures() {
    // The seeds are part of what is pinned: another seed gives other pictures and with them other
    // digests.
    Bitmap half = randomPicture(7);
    // A row is 12 bytes, so i % 12 < 6 is the left half, 48 pixels. Byte 501 is byte 9 of row 41,
    // and from there on the right half is overwritten as well. Each fifth byte is 0xFF and the
    // others are 0: row 0 starts FF 00 00 00 00 FF. As 12 is no multiple of 5, the FF bytes shift
    // from row to row: in row 1 the left half has its one at byte 3, in row 2 at byte 1. What is
    // left of the random bytes gives the compression stretches with few runs.
    for (std::size_t i = 0; i < half.size(); ++i)
        if (i % 12 < 6 || i > 500) half[i] = i % 5 == 0 ? 0xFF : 0;
    // The order counts: the test writes the first picture as hero.BIN, the one that calls without
    // --frames convert alone.
    return {randomPicture(3), half, Bitmap{}};
}

// The calls, each with what it wrote.
std::vector<std::string> calls() {
    // Each string has two uses: split into words it is the command line, and as a whole it is the
    // key in the table of pinned results. Changing so much as the order of two options therefore
    // needs a new key there. The input files and the output folder aren't part of it; the test
    // adds them.
    std::vector<std::string> list;
    // Walks the converter's own list of targets, so a target added there is called here without a
    // change to this test, and fails until its rows are pinned.
    for (const Target& target : targets) {
        const std::string to = "--target " + std::string(target.name);
        for (const LayoutInfo& layout : layouts) {
            // A target is called just with the layouts it allows: u8g2, for one, has rows in the
            // table for rows-lsb and for no other layout.
            if (!allows(target, layout.layout)) continue;
            const std::string with = to + " --layout " + std::string(layout.name);
            // Whether the layout stores the picture row by row, in either bit order; rle-columns
            // is tried with these two alone.
            const bool rows = layout.layout == CLayout::rows || layout.layout == CLayout::rowsLsb;
            // The values start with a space so that they can be appended as they are, the empty
            // one leaving the call uncompressed. The loop variable is a std::string, not a const
            // char*, for the sake of empty, ends_with and the concatenation.
            for (const std::string compress : {"", " --compress rle", " --compress rle-columns"}) {
                // A target without decodes gets the uncompressed call alone. In the table avra is
                // such a target: four layouts with --frames, one call without, and no row with
                // --compress.
                if (!compress.empty() && !target.decodes) continue;
                // Matches " --compress rle-columns" but not " --compress rle", which goes with all
                // the layouts.
                if (compress.ends_with("columns") && !rows) continue;
                list.push_back("--frames " + with + compress);
                // Without --frames just the target's own layout is called, which keeps the list
                // short. For the c target, rows thus gives six calls, rows-lsb three, and pages
                // and pages-msb two each.
                if (layout.layout == target.layout) list.push_back(with + compress);
            }
        }
        // --extern is tried with the targets that write a .h file. These calls name no layout and
        // leave that choice to the converter. With the thirteen above they bring the c target to
        // sixteen rows.
        if (target.extension == ".h") {
            list.push_back("--frames --extern " + to);
            list.push_back("--frames --extern " + to + " --compress rle");
            list.push_back("--extern " + to);
        }
    }
    // --to c with both file endings, as the ending changes what is written: the totals pinned for
    // pic.h are 43 bytes above those for pic.c, for instance 5170 against 5127.
    for (const std::string output : {"pic.c", "pic.h"}) {
        list.push_back("--frames --to c -o " + output);
        list.push_back("--frames --to c --compress rle-columns -o " + output);
        list.push_back("--to c -o " + output);
    }
    // A name of "-" sends the result to standard output. These have rows of their own because the
    // bytes aren't those of the file: ca65 with --frames gives 12211 here and 12192 with --layout
    // rows into a folder.
    list.push_back("--frames --target rust --compress rle -o -");
    list.push_back("--frames --target ca65 -o -");
    list.push_back("--target micropython --layout pages -o -");
    return list;
}

// Written by the converter before its writers wrote as they went.
// clang-format off
const std::map<std::string, std::pair<std::size_t, std::uint64_t>> before{
    {"--frames --target c --layout rows", {15832, 0x601e9c9e6f604b09}},
    {"--target c --layout rows", {5265, 0x8790b5fee0764c50}},
    {"--frames --target c --layout rows --compress rle", {10576, 0x74b5951698aebf33}},
    {"--target c --layout rows --compress rle", {6040, 0xe18ea100b5c2970b}},
    {"--frames --target c --layout rows --compress rle-columns", {10588, 0xe434fef0bb08c00b}},
    {"--target c --layout rows --compress rle-columns", {6216, 0x0b093f62140a2c72}},
    {"--frames --target c --layout rows-lsb", {15836, 0x3ba9abfbe5bf54c7}},
    {"--frames --target c --layout rows-lsb --compress rle", {10580, 0xbd6e73866560b067}},
    {"--frames --target c --layout rows-lsb --compress rle-columns", {10592, 0x29c7c9095e168d7f}},
    {"--frames --target c --layout pages", {15864, 0xf08050c84c13373c}},
    {"--frames --target c --layout pages --compress rle", {8796, 0x5d0b112cde52353d}},
    {"--frames --target c --layout pages-msb", {15868, 0x071671e82206db8d}},
    {"--frames --target c --layout pages-msb --compress rle", {8800, 0x808c8470a159e50c}},
    {"--frames --extern --target c", {16116, 0xfdc1e9d2e64ba7b9}},
    {"--frames --extern --target c --compress rle", {10862, 0x6f58e48674b2b13c}},
    {"--extern --target c", {5545, 0x2e5028d1e68dde28}},
    {"--frames --target adafruit-gfx --layout rows", {16003, 0x15ece07514526641}},
    {"--target adafruit-gfx --layout rows", {5439, 0xd9780839d3046491}},
    {"--frames --target adafruit-gfx --layout rows --compress rle", {10968, 0xeb136def9de1ac1c}},
    {"--target adafruit-gfx --layout rows --compress rle", {6435, 0xa7ef5f4de1dd9ead}},
    {"--frames --target adafruit-gfx --layout rows --compress rle-columns", {10980, 0x5aafcd78d51efc58}},
    {"--target adafruit-gfx --layout rows --compress rle-columns", {6611, 0x9883d1dfcb536566}},
    {"--frames --extern --target adafruit-gfx", {16300, 0xb45d0065bc5bb758}},
    {"--frames --extern --target adafruit-gfx --compress rle", {11267, 0xbc0efaa73e84ca8c}},
    {"--extern --target adafruit-gfx", {5732, 0x39162f5b215833ea}},
    {"--frames --target u8g2 --layout rows-lsb", {15995, 0x345dc2271e3f2650}},
    {"--target u8g2 --layout rows-lsb", {5431, 0x9b019741a78bb328}},
    {"--frames --target u8g2 --layout rows-lsb --compress rle", {10960, 0xa073bd0d7b7b0067}},
    {"--target u8g2 --layout rows-lsb --compress rle", {6427, 0x50ab70e16772e154}},
    {"--frames --target u8g2 --layout rows-lsb --compress rle-columns", {10972, 0x010a5cfe810dc383}},
    {"--target u8g2 --layout rows-lsb --compress rle-columns", {6603, 0x2494c1ee2c4ade37}},
    {"--frames --extern --target u8g2", {16296, 0xeabc35be2fd92528}},
    {"--frames --extern --target u8g2 --compress rle", {11263, 0x1c1f44b8d2a0ad10}},
    {"--extern --target u8g2", {5728, 0xed2bf2f323dfc94e}},
    {"--frames --target ssd1306 --layout pages", {18163, 0x87f5d8da1c83b9a6}},
    {"--target ssd1306 --layout pages", {6052, 0x27c7ebf2a7a45056}},
    {"--frames --target ssd1306 --layout pages --compress rle", {11095, 0x1afd91b598fa0511}},
    {"--target ssd1306 --layout pages --compress rle", {6827, 0xfcf034d0b19cc511}},
    {"--frames --extern --target ssd1306", {18479, 0x23ac73b992027ead}},
    {"--frames --extern --target ssd1306 --compress rle", {11413, 0x6b50358eb676af07}},
    {"--extern --target ssd1306", {6364, 0xace6818edec097ef}},
    {"--frames --target micropython --layout rows", {15822, 0x5fae391784a0140e}},
    {"--target micropython --layout rows", {5219, 0xb1eb9896d1ba476c}},
    {"--frames --target micropython --layout rows --compress rle", {10540, 0xa9014dfe2a144bdd}},
    {"--target micropython --layout rows --compress rle", {5944, 0x11d81f21279262ae}},
    {"--frames --target micropython --layout rows --compress rle-columns", {10456, 0xd7fd7da1f02abb3b}},
    {"--target micropython --layout rows --compress rle-columns", {6024, 0x4cee373863c79dc0}},
    {"--frames --target micropython --layout rows-lsb", {15826, 0xbefd851a52631351}},
    {"--frames --target micropython --layout rows-lsb --compress rle", {10544, 0x6453f861d251f368}},
    {"--frames --target micropython --layout rows-lsb --compress rle-columns", {10460, 0xc262f38d185fccb6}},
    {"--frames --target micropython --layout pages", {15854, 0x4fb711837dcb05fb}},
    {"--frames --target micropython --layout pages --compress rle", {8760, 0x4e454293f20a1bf4}},
    {"--frames --target rust --layout rows", {15863, 0xb60d0c9050c2f021}},
    {"--target rust --layout rows", {5265, 0xc00dda62b01d34b2}},
    {"--frames --target rust --layout rows --compress rle", {10656, 0x2aa879ea94fc1ebd}},
    {"--target rust --layout rows --compress rle", {6125, 0x5a24d4a40d450919}},
    {"--frames --target rust --layout rows --compress rle-columns", {10502, 0x263becb35e76c18c}},
    {"--target rust --layout rows --compress rle-columns", {6135, 0x3e94b3880f4d5597}},
    {"--frames --target rust --layout rows-lsb", {15867, 0x656d5b3f580498cf}},
    {"--frames --target rust --layout rows-lsb --compress rle", {10660, 0x094398d37982e53f}},
    {"--frames --target rust --layout rows-lsb --compress rle-columns", {10506, 0x5ad4ee62d83a168a}},
    {"--frames --target rust --layout pages", {15895, 0x0772cb9dae06c420}},
    {"--frames --target rust --layout pages --compress rle", {8876, 0x0d6997b512f088d5}},
    {"--frames --target rust --layout pages-msb", {15899, 0x5945e86d12a15841}},
    {"--frames --target rust --layout pages-msb --compress rle", {8880, 0x4bf0c113f11d23f4}},
    {"--frames --target ca65 --layout rows", {12192, 0xe0f43785db5ccd6c}},
    {"--target ca65 --layout rows", {4239, 0xa0444b9d4bec4240}},
    {"--frames --target ca65 --layout rows --compress rle", {9061, 0x3a01dd8e37b513de}},
    {"--target ca65 --layout rows --compress rle", {5398, 0xd7d9c5249d2a50b7}},
    {"--frames --target ca65 --layout rows --compress rle-columns", {9331, 0x96ec084bc2be013c}},
    {"--target ca65 --layout rows --compress rle-columns", {5800, 0x5bae791ef1853519}},
    {"--frames --target ca65 --layout rows-lsb", {12196, 0xdb5949a091798940}},
    {"--frames --target ca65 --layout rows-lsb --compress rle", {9065, 0xa4334a18198690b8}},
    {"--frames --target ca65 --layout rows-lsb --compress rle-columns", {9335, 0x8036aa73500971ca}},
    {"--frames --target ca65 --layout pages", {12224, 0x749734dffb9b0a85}},
    {"--frames --target ca65 --layout pages --compress rle", {7613, 0xd6edbbda8b42250c}},
    {"--frames --target ca65 --layout pages-msb", {12228, 0x93ae474e25e7f3d6}},
    {"--frames --target ca65 --layout pages-msb --compress rle", {7617, 0x864eae4f81da908d}},
    {"--frames --target 64tass --layout rows", {12163, 0x807660790263a901}},
    {"--target 64tass --layout rows", {4210, 0xfb463e592d772811}},
    {"--frames --target 64tass --layout rows --compress rle", {9022, 0xcd27cf60e2a04711}},
    {"--target 64tass --layout rows --compress rle", {5359, 0xab17682c05fabf28}},
    {"--frames --target 64tass --layout rows --compress rle-columns", {9291, 0xe52bad163aa5ab0d}},
    {"--target 64tass --layout rows --compress rle-columns", {5760, 0x5cb81a2f079155f0}},
    {"--frames --target 64tass --layout rows-lsb", {12167, 0x0f5cb4865200d163}},
    {"--frames --target 64tass --layout rows-lsb --compress rle", {9026, 0x281736fdc0137631}},
    {"--frames --target 64tass --layout rows-lsb --compress rle-columns", {9295, 0x6caee453aa9985df}},
    {"--frames --target 64tass --layout pages", {12195, 0xb667e872d96930de}},
    {"--frames --target 64tass --layout pages --compress rle", {7574, 0xdb577193d626352d}},
    {"--frames --target 64tass --layout pages-msb", {12199, 0xfdbff8d2bedd76f5}},
    {"--frames --target 64tass --layout pages-msb --compress rle", {7578, 0x1784d1ffe7f87430}},
    {"--frames --target acme --layout rows", {12160, 0xaf6c96761d469753}},
    {"--target acme --layout rows", {4207, 0x0091f7f9acdcef01}},
    {"--frames --target acme --layout rows --compress rle", {9019, 0x917963169c295deb}},
    {"--target acme --layout rows --compress rle", {5356, 0xaeb17e22cb02deab}},
    {"--frames --target acme --layout rows --compress rle-columns", {9288, 0x1cd7a76d911404af}},
    {"--target acme --layout rows --compress rle-columns", {5757, 0x130815441379bd1f}},
    {"--frames --target acme --layout rows-lsb", {12164, 0xe6b375eae2c3846b}},
    {"--frames --target acme --layout rows-lsb --compress rle", {9023, 0xffb61608def6c681}},
    {"--frames --target acme --layout rows-lsb --compress rle-columns", {9292, 0x141ea4425145e5b3}},
    {"--frames --target acme --layout pages", {12192, 0x142a095589a3e9d6}},
    {"--frames --target acme --layout pages --compress rle", {7571, 0xa5bd1d161ce55fe9}},
    {"--frames --target acme --layout pages-msb", {12196, 0xa340060ae1fe7ee9}},
    {"--frames --target acme --layout pages-msb --compress rle", {7575, 0x0cb3562da7237750}},
    {"--frames --target dasm --layout rows", {11970, 0x03f445618a03d8b9}},
    {"--target dasm --layout rows", {4145, 0xf6fd2bc1d2997657}},
    {"--frames --target dasm --layout rows --compress rle", {8897, 0x104115aca656fa5b}},
    {"--target dasm --layout rows --compress rle", {5293, 0xcbb5d6b0ff6c7ea3}},
    {"--frames --target dasm --layout rows --compress rle-columns", {9168, 0x05bc4ea0f3e068df}},
    {"--target dasm --layout rows --compress rle-columns", {5694, 0x5feacd34c79870a5}},
    {"--frames --target dasm --layout rows-lsb", {11974, 0xf0598ab5a859f111}},
    {"--frames --target dasm --layout rows-lsb --compress rle", {8901, 0x7b2ea1941a519ceb}},
    {"--frames --target dasm --layout rows-lsb --compress rle-columns", {9172, 0xdcd74311cdb76807}},
    {"--frames --target dasm --layout pages", {12002, 0x58c32efc3b584184}},
    {"--frames --target dasm --layout pages --compress rle", {7473, 0x2575f596d6ce7857}},
    {"--frames --target dasm --layout pages-msb", {12006, 0x0725e4c632817831}},
    {"--frames --target dasm --layout pages-msb --compress rle", {7477, 0x700ed6d38fbb5892}},
    {"--frames --target xa65 --layout rows", {11969, 0x9e476c10f0ec52e8}},
    {"--target xa65 --layout rows", {4144, 0x97b62c4e81802cc0}},
    {"--frames --target xa65 --layout rows --compress rle", {8896, 0xb10f72fcd8bf4e08}},
    {"--target xa65 --layout rows --compress rle", {5292, 0x9d28b8cf3a66dc50}},
    {"--frames --target xa65 --layout rows --compress rle-columns", {9167, 0x2718eb639ff6b706}},
    {"--target xa65 --layout rows --compress rle-columns", {5693, 0x25f59f30f1f5aa1c}},
    {"--frames --target xa65 --layout rows-lsb", {11973, 0x6684d4c2191f7bde}},
    {"--frames --target xa65 --layout rows-lsb --compress rle", {8900, 0x164aa17bb33e0a86}},
    {"--frames --target xa65 --layout rows-lsb --compress rle-columns", {9171, 0x68b7f6f95cc07028}},
    {"--frames --target xa65 --layout pages", {12001, 0xa3cfb705b11c6aa3}},
    {"--frames --target xa65 --layout pages --compress rle", {7472, 0x55cf784406397abe}},
    {"--frames --target xa65 --layout pages-msb", {12005, 0x9f9ab3675bc76822}},
    {"--frames --target xa65 --layout pages-msb --compress rle", {7476, 0x3128dc244c23ed23}},
    {"--frames --target pasmo --layout rows", {14281, 0xa1324a857a4970df}},
    {"--target pasmo --layout rows", {4918, 0x261bf513c662de07}},
    {"--frames --target pasmo --layout rows --compress rle", {9833, 0x648812034288a34f}},
    {"--target pasmo --layout rows --compress rle", {5522, 0x1f2da06a353d0f4b}},
    {"--frames --target pasmo --layout rows --compress rle-columns", {10111, 0x46fb293400358339}},
    {"--target pasmo --layout rows --compress rle-columns", {5956, 0xb8871b703d723dcf}},
    {"--frames --target pasmo --layout rows-lsb", {14285, 0x7d3300766e24e5ff}},
    {"--frames --target pasmo --layout rows-lsb --compress rle", {9837, 0x163fc0feed02c81f}},
    {"--frames --target pasmo --layout rows-lsb --compress rle-columns", {10115, 0xfb20abfd8906c84b}},
    {"--frames --target pasmo --layout pages", {14313, 0x132aec0ee9758ece}},
    {"--frames --target pasmo --layout pages --compress rle", {8123, 0xf28db68d1a303911}},
    {"--frames --target pasmo --layout pages-msb", {14317, 0xd6b8eb5f5e65954d}},
    {"--frames --target pasmo --layout pages-msb --compress rle", {8127, 0x9bf792e5d5bc8106}},
    {"--frames --target z80asm --layout rows", {14284, 0x9fb4adf20c004a83}},
    {"--target z80asm --layout rows", {4920, 0xdd401fb677bb72e3}},
    {"--frames --target z80asm --layout rows --compress rle", {9836, 0x477c4d43d75867d1}},
    {"--target z80asm --layout rows --compress rle", {5524, 0x5937ab3e4926900b}},
    {"--frames --target z80asm --layout rows --compress rle-columns", {10114, 0x46d4eaeb3259cdf3}},
    {"--target z80asm --layout rows --compress rle-columns", {5958, 0x22d19da8a20fe0e3}},
    {"--frames --target z80asm --layout rows-lsb", {14288, 0xa5b871b1ea85519b}},
    {"--frames --target z80asm --layout rows-lsb --compress rle", {9840, 0xbf638beb84d2646d}},
    {"--frames --target z80asm --layout rows-lsb --compress rle-columns", {10118, 0xf66bfcfa8950a189}},
    {"--frames --target z80asm --layout pages", {14316, 0x2ceee34bbf56146c}},
    {"--frames --target z80asm --layout pages --compress rle", {8126, 0x862760f356ccc863}},
    {"--frames --target z80asm --layout pages-msb", {14320, 0xd07bcac574c9118d}},
    {"--frames --target z80asm --layout pages-msb --compress rle", {8130, 0x545d17580490aaf6}},
    {"--frames --target nasm --layout rows", {13898, 0x1455addede21f8e6}},
    {"--target nasm --layout rows", {4791, 0xc59b3f04a0568ad8}},
    {"--frames --target nasm --layout rows --compress rle", {9641, 0x39ee1d58082961d0}},
    {"--target nasm --layout rows --compress rle", {5448, 0x796b6ed66a5b0661}},
    {"--frames --target nasm --layout rows --compress rle-columns", {9935, 0xcc4fdc78b483ee75}},
    {"--target nasm --layout rows --compress rle-columns", {5894, 0xa6484950b68baf8c}},
    {"--frames --target nasm --layout rows-lsb", {13902, 0x52f47996a0029112}},
    {"--frames --target nasm --layout rows-lsb --compress rle", {9645, 0x0861a4cab3bc9eae}},
    {"--frames --target nasm --layout rows-lsb --compress rle-columns", {9939, 0x5c9db9e278bdb9f9}},
    {"--frames --target nasm --layout pages", {13930, 0xfeebdb44c3a6643d}},
    {"--frames --target nasm --layout pages --compress rle", {7979, 0xa5b8f87d25165738}},
    {"--frames --target nasm --layout pages-msb", {13934, 0x0e249ee978aa0630}},
    {"--frames --target nasm --layout pages-msb --compress rle", {7983, 0x0e2b10b859bdfe69}},
    {"--frames --target avra --layout rows", {14162, 0x945df458e47179a2}},
    {"--target avra --layout rows", {4924, 0xb758013a7f3ab159}},
    {"--frames --target avra --layout rows-lsb", {14166, 0x54c9ef53a1dfc832}},
    {"--frames --target avra --layout pages", {14194, 0xbca295d0c4a9aa65}},
    {"--frames --target avra --layout pages-msb", {14198, 0x11b8a5ca35f2c1c2}},
    {"--frames --to c -o pic.c", {15687, 0x0afbc600b39643d3}},
    {"--frames --to c --compress rle-columns -o pic.c", {10442, 0xe7271910acc8183d}},
    {"--to c -o pic.c", {5127, 0xb141090072696ac3}},
    {"--frames --to c -o pic.h", {15730, 0x788fc587f34cc76a}},
    {"--frames --to c --compress rle-columns -o pic.h", {10485, 0x51bc4584ab23faaa}},
    {"--to c -o pic.h", {5170, 0x508c62e9d0379642}},
    {"--frames --target rust --compress rle -o -", {10677, 0xac1b4bb1d97a20e7}},
    {"--frames --target ca65 -o -", {12211, 0xce0c49e3f5b0bb6f}},
    {"--target micropython --layout pages -o -", {5278, 0x408c5b16cd4dd003}},
};
// clang-format on

std::vector<std::string> words(const std::string& arguments) {
    // Splits at single spaces and knows no quotes, so an argument in calls() can't contain a
    // space. "--to c -o pic.h" becomes four words. Two spaces in a row would give an empty word,
    // which would reach the converter as an empty argument.
    std::vector<std::string> list;
    std::size_t at = 0;
    while (at < arguments.size()) {
        // After the last word find returns npos, the largest size_t, and min turns that into the
        // end of the string.
        const std::size_t end = std::min(arguments.find(' ', at), arguments.size());
        list.push_back(arguments.substr(at, end - at));
        // Steps over the space. After the last word this is one past the size, which ends the
        // loop; an empty string never enters it.
        at = end + 1;
    }
    return list;
}

// Runs the converter once for each call, with an empty output folder each time, digests all that
// it wrote and compares size and hash with the pinned row. Differences are collected and reported
// together at the end, so one run shows all the calls that a change to a writer has touched.
TEST(WrittenBytes, EachTargetWritesWhatItWroteBefore) {
    const TemporaryFolder folder;
    const std::vector<Bitmap> frames = pictures();
    // As many names as pictures() returns pictures, as the loop below pairs them by index.
    const std::vector<std::string> inputs{"hero.BIN", "b.BIN", "c.BIN"};
    for (std::size_t i = 0; i < inputs.size(); ++i) folder.write(inputs[i], bytesOf(frames[i]));
    std::string missing;
    for (const std::string& arguments : calls()) {
        // Whatever lies in the folder is digested, so a file left by the call before would change
        // the result. In the first round there is nothing to remove, which remove_all accepts
        // without an error.
        std::filesystem::remove_all(folder / "out");
        std::filesystem::create_directory(folder / "out");
        std::vector<std::string> command = words(arguments);
        const bool framed = arguments.starts_with("--frames");
        // The spaces on both sides make sure that -o is matched as a word of its own.
        const bool named = arguments.find(" -o ") != std::string::npos;
        // Calls without -o leave the file name to the converter, and that name goes into the
        // digest too.
        if (!named) command.insert(command.end(), {"--output-dir", "out"});
        // The inputs go last, after the options: all three with --frames, otherwise hero.BIN
        // alone.
        command.insert(command.end(), inputs.begin(), framed ? inputs.end() : inputs.begin() + 1);
        // "-o -" is left as it is, since "out/-" would name a file instead of standard output.
        if (named && !arguments.ends_with("-o -")) {
            // The search can't fail, as named is true just when the call has " -o " in it. o[1] is
            // the word after it, so pic.c becomes out/pic.c. The change is made in command alone;
            // arguments stays as it was and still finds its row in the table.
            const auto o = std::find(command.begin(), command.end(), "-o");
            o[1] = "out/" + o[1];
        }
        const auto run = runConvert(command, folder.path);
        // Fatal, unlike a difference in the bytes: when the converter fails, the test ends at once
        // and the rows collected so far aren't printed.
        ASSERT_EQ(run.exitCode, 0) << arguments << ": " << run.errors;
        Written written;
        if (arguments.ends_with("-o -")) {
            // Standard output has no file name, so "-" takes its place in the digest. Another word
            // here would change the three rows pinned for it.
            written.add("-", run.output);
        } else {
            std::vector<std::string> names;
            for (const auto& entry : std::filesystem::directory_iterator(folder / "out"))
                names.push_back(entry.path().filename().string());
            // directory_iterator gives the entries in no particular order, and the digest depends
            // on the order. Without the sort, a call that writes several files could differ from
            // one machine to the next.
            std::sort(names.begin(), names.end());
            // The name goes in without "out/", so the digest doesn't depend on where the test
            // keeps its files.
            for (const std::string& name : names) written.add(name, *folder.read("out/" + name));
        }
        // The key is the call exactly as calls() spells it. A call that isn't in the table, such
        // as one for a new layout, is reported in the same way as one whose bytes have changed.
        const auto pinned = before.find(arguments);
        // The test for end() must come first, as pinned can't be dereferenced without a row. The
        // pair compares size and hash together, and either one differing is enough.
        if (pinned == before.end() || pinned->second != std::pair{written.size, written.hash})
            missing += written.row(arguments) + "\n";
    }
    // Comparing with an empty string makes gtest print the collected rows themselves. They hold
    // the new sizes and hashes, ready for the table once the change in the output is known to be
    // intended.
    EXPECT_EQ(missing, "") << "calls whose bytes differ from those pinned (or are not pinned)";
}

}  // namespace
}  // namespace nubrix::convert
