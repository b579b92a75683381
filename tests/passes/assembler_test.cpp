// A real assembler reads the listing: Debian's pasmo turns it into exactly the bitmap's bytes.
#include <gtest/gtest.h>

#include <cstdlib>

#include "editor/system_fixture.h"
#include "support/temporary_folder.h"
#include "support/picture_data.h"

namespace nubrix {
namespace {

using AssemblerTest = SystemFixture;

TEST_F(AssemblerTest, PasmoAssemblesTheListingIntoTheBitmap) {
    if (std::system("command -v pasmo >/dev/null 2>&1") != 0) GTEST_SKIP() << "pasmo is not installed";
    const std::string bitmap = testing::randomBitmap(42);
    files.addFile("C:\\RANDOM.BIN", bitmap);
    ASSERT_EQ(run("\x1BLRANDOM\r\x1BSLISTED\r"), 0);
    const std::string listing = file("C:\\LISTED.INC");
    ASSERT_EQ(listing.size(), 64u * 53u);

    // pasmo spells the directive DB: each leading ".DB" becomes " DB", nothing else changes.
    std::string source;
    for (std::size_t line = 0; line < listing.size(); line += 53) {
        ASSERT_EQ(listing.substr(line, 3), ".DB");
        source += " DB" + listing.substr(line + 3, 50);
    }
    const TemporaryFolder folder;
    folder.write("listed.asm", source);
    const std::string command = "pasmo --bin '" + (folder / "listed.asm").string() + "' '" +
                                (folder / "listed.bin").string() + "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(folder.read("listed.bin"), bitmap);
}

}  // namespace
}  // namespace nubrix
