#include <gtest/gtest.h>

#include "layout/window_view.h"
#include "system_fixture.h"

namespace nubrix {
namespace {

using ZoomPagesTest = SystemFixture;

struct PageCase {
    const char* what;
    const char* keys;
    bool allowed;
};

// The zoomed view follows the page the editor draws: hidden by whatever is drawn in the side panel,
// back once it is cleared.
TEST_F(ZoomPagesTest, TheEditorsPagesAllowTheZoomWhileNothingIsDrawnOutside) {
    const PageCase cases[] = {
        {"start", "", true},
        {"a picture, the pen and a fill over the inner frame", " \rMMPPF", true},
        {"the menu", "\x1B", false},
        {"the menu cleared by Return", "\x1Br", true},
        {"the menu cleared by New", " \x1Bn", true},
        {"the name prompt", "\x1BS", false},
        {"the name prompt, nothing typed", "\x1BS\r", true},
        {"a report", "\x1BLNONE\r", false},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.what);
        keyboard = host::MemoryKeyboard{};
        run(c.keys);
        EXPECT_EQ(layout::zoomAllowed(page), c.allowed);
        EXPECT_EQ(display.shownPage, page);  // the window was last shown the page looked at
    }
}

}  // namespace
}  // namespace nubrix
