/*
 * Checks how resolveFileName turns a typed name and the current directory of C into a full path,
 * or raises an error instead. Apart from the test that walks through the 256 byte values, the
 * tests are tables of rows that checkCases resolves one by one, each on a new in-memory file
 * system, so no row depends on another. In the tables, 68 is the error for a drive that is not C,
 * and 64 the one for a bad name or a path that is too long.
 */
#include "files/file_name.h"
#include "core/text.h"

#include <gtest/gtest.h>

#include <string>

#include "channel_fixture.h"
#include "memory/memory_file_system.h"

namespace nubrix {
namespace {

struct NameCase {
    std::string name;
    std::string currentDirectory;
    std::string resolved;  // empty when the name raises
    int error = 0;
};

void checkCases(const std::vector<NameCase>& cases) {
    for (const NameCase& c : cases) {
        SCOPED_TRACE("name \"" + c.name + "\" in \"" + c.currentDirectory + "\"");
        host::MemoryFileSystem files;
        files.currentDirectoryOfC = c.currentDirectory;
        std::string resolved;
        // The assignment takes place only if resolveFileName returns, so a row that raises leaves
        // the path empty, which the next check then confirms.
        EXPECT_EQ(errorOf([&] { resolved = resolveFileName(c.name, files); }), c.error);
        EXPECT_EQ(resolved, c.resolved);
    }
}

// A name that starts with a separator ignores the current directory, while "C:A.BIN" has a drive
// but no root and still goes through SUB. The added separators are backslashes, a typed slash
// stays.
TEST(FileNameTest, DriveAndCurrentDirectory) {
    checkCases({
        {"A.BIN", "", "C:\\A.BIN"},
        {"A.BIN", "SUB", "C:\\SUB\\A.BIN"},
        {"A.BIN", "SUB\\DEEP", "C:\\SUB\\DEEP\\A.BIN"},
        {"\\A.BIN", "SUB", "C:\\A.BIN"},
        {"/A.BIN", "SUB", "C:/A.BIN"},
        {"C:A.BIN", "SUB", "C:\\SUB\\A.BIN"},
        {"c:\\a.bin", "SUB", "C:\\A.BIN"},
        {"C:", "SUB", "C:\\SUB\\"},
        {"D:A.BIN", "", "", 68},
        {"d:\\A.BIN", "", "", 68},
        {"D:A|B", "", "", 68},  // the drive is looked at before the bytes of the name
        {"1:A", "", "", 68},
    });
}

TEST(FileNameTest, LettersAToZAreUpperCasedAndSeparatorsStayAsTyped) {
    checkCases({
        {"pics/face.bin", "", "C:\\PICS/FACE.BIN"},
        {"Mixed\\Case.Inc", "", "C:\\MIXED\\CASE.INC"},
        {"\x82t\xE1.bin", "", "C:\\\x82T\xE1.BIN"},  // only a to z change
        {"a b", "", "C:\\A B"},
        {"~!@#$%^&", "", "C:\\~!@#$%^&"},
    });
}

TEST(FileNameTest, EveryByteIsAllowedOrForbiddenAsListed) {
    const std::string forbidden = std::string("\"+,:;<=>[]|");
    int refused = 0;  // by resolveFileName, whatever the reason
    // The counter is an int because a char cannot reach 256 and the loop would not end.
    for (int b = 0; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        // The byte is appended as a char, so byte 0 becomes part of the four-byte name and does
        // not cut it short.
        const std::string name = std::string("AB") + byte + "C";
        SCOPED_TRACE("byte " + std::to_string(b));
        host::MemoryFileSystem files;
        std::string resolved;
        const int error = errorOf([&] { resolved = resolveFileName(name, files); });
        refused += error != 0;
        // The range is tested on b, not on byte: where char is signed, 0x80 and above are negative
        // and would pass for control codes.
        if (b < 32 || forbidden.find(byte) != std::string::npos) {
            EXPECT_EQ(error, 64);
        } else if (byte == '*' || byte == '?') {
            EXPECT_EQ(error, 64);  // a pattern in the last component
        } else {
            // The dot and both separators arrive here too: "AB.C", "AB\C" and "AB/C" resolve with
            // that byte unchanged.
            EXPECT_EQ(error, 0);
            EXPECT_EQ(resolved, std::string("C:\\AB") + upperCase(byte) + "C");
        }
    }
    EXPECT_EQ(refused, 32 + 11 + 2);  // the control codes, the eleven bytes, "*" and "?"
}

// A pattern is refused in the last component alone. In "A*\..\B" the ".." removes the component
// with the pattern, and B is left.
TEST(FileNameTest, PatternsOnlyInInnerComponents) {
    checkCases({
        {"A*", "", "", 64},
        {"A?.BIN", "", "", 64},
        {"*.*", "", "", 64},
        {"SUB\\FACE.B?N", "", "", 64},
        {"A*\\B.BIN", "", "C:\\A*\\B.BIN"},
        {"?/B", "", "C:\\?/B"},
        {"A*\\..\\B", "", "C:\\B"},
    });
}

// ".." takes away the component before it, also one that came from the current directory, and
// raises 64 when none is left: in "A\..\.." the first removes A and the second finds the root. A
// path that ends in a dot component names a directory and keeps its closing backslash.
TEST(FileNameTest, DotAndDotDotComponents) {
    checkCases({
        {".\\A", "", "C:\\A"},
        {"SUB\\.\\A", "", "C:\\SUB\\A"},
        {"SUB\\..\\A", "", "C:\\A"},
        {"X/Y/../../A", "", "C:\\A"},
        {"..\\A", "SUB", "C:\\A"},
        {"..\\..\\A", "SUB\\DEEP", "C:\\A"},
        {"SUB\\.", "", "C:\\SUB\\"},
        {"SUB\\..", "", "C:\\"},
        {".", "SUB", "C:\\SUB\\"},
        {"..", "SUB", "C:\\"},
        // above the root
        {"..", "", "", 64},
        {"..\\A", "", "", 64},
        {"\\..\\A", "SUB", "", 64},
        {"..\\..\\A", "SUB", "", 64},
        {"A\\..\\..", "", "", 64},
        // misplaced dots
        {"...", "", "", 64},
        {"...\\A", "", "", 64},
        {".X", "", "", 64},
        {"..X", "", "", 64},
        {"A\\.BIN", "", "", 64},
    });
}

TEST(FileNameTest, EightBytesAndAThreeByteExtension) {
    checkCases({
        {"ABCDEFGH", "", "C:\\ABCDEFGH"},
        {"ABCDEFGHI", "", "C:\\ABCDEFGH.I"},  // the ninth byte opens the extension
        {"ABCDEFGHIJKL", "", "C:\\ABCDEFGH.IJK"},
        {"ABCDEFGHIJ\\X", "", "C:\\ABCDEFGH.IJ\\X"},
        {"A.BINARY", "", "C:\\A.BIN"},
        {"A.", "", "C:\\A"},  // an empty extension: the name without the dot
        {"ABCDEFGH.", "", "C:\\ABCDEFGH"},
        {"gfx.\\hero", "", "C:\\GFX\\HERO"},
        {"gfx./hero.", "", "C:\\GFX/HERO"},
        {"A.B.C", "", "", 64},
        {"A.BINARY.X", "", "", 64},
        {"ABCDEFGHI.B", "", "", 64},
    });
}

// The extension is appended to the name before resolving, so a name that already has one, typed or
// opened by a ninth byte, ends up with two and raises 64.
TEST(FileNameTest, TheEditorsNames) {
    checkCases({
        {std::string("A") + ".BIN", "", "C:\\A.BIN"},
        {std::string("abcdefgh") + ".INC", "", "C:\\ABCDEFGH.INC"},
        {std::string("pics\\face") + ".BIN", "", "C:\\PICS\\FACE.BIN"},
        {std::string("ABCDEFGHI") + ".BIN", "", "", 64},
        {std::string("A.B") + ".BIN", "", "", 64},
        {std::string("A.") + ".BIN", "", "", 64},
    });
}

TEST(FileNameTest, ResolvedPathsHoldAtMost128Bytes) {
    std::string deep = "\\";
    for (int i = 0; i < 13; ++i) deep += "ABCDEFGH\\";  // "C:" and this are 120 bytes
    // Drops the first and last backslash, to give the directory the same form as "SUB\DEEP" above.
    const std::string directory = deep.substr(1, deep.size() - 2);
    // The rows below rely on this: 120 bytes and the 8 of "ABCD.BIN" make exactly 128, so
    // "ABCDE.BIN" is one too many.
    ASSERT_EQ(("C:" + deep + "ABCD.BIN").size(), longestResolvedPath);
    checkCases({
        {deep + "ABCD.BIN", "", "C:" + deep + "ABCD.BIN"},
        {deep + "ABCDE.BIN", "", "", 64},
        {deep + "ABCDEFGH\\..\\ABCD.BIN", "", "C:" + deep + "ABCD.BIN"},  // the finished path counts
        {"ABCD.BIN", directory, "C:" + deep + "ABCD.BIN"},
        {"ABCDE.BIN", directory, "", 64},
    });
}

}  // namespace
}  // namespace nubrix
