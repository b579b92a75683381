#pragma once
// The whole program on the in-memory host with the hosts' key queue (layout/pointer_keys.h): the
// pointer, the host commands and the tools typed as a window types them.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "layout/pointer_keys.h"
#include "pc/host_commands.h"
#include "pc/keyboard.h"
#include "picture/picture_format.h"
#include "system_fixture.h"

namespace nubrix {

using layout::CanvasPoint;
using layout::PointerEvent;

// The host's keyboard with the shared queue: the keys are taken as the program polls, against the
// page the display was shown last. The program ends once everything queued is typed.
class QueueKeyboard : public host::Keyboard {
public:
    explicit QueueKeyboard(const host::MemoryDisplay& display) : display_(display) {}
    std::optional<pc::BiosKey> takeBiosKey() override {
        const auto key =
            queue.take(display_.windowOpen && display_.pagesShown > 0 ? &display_.shownPage : nullptr);
        if (key) taken.push_back(*key);
        return key;
    }
    void waitForInput(int) override {}
    bool endRequested() override { return !queue.waiting(); }
    void pauseDiscardingKeys(int) override { queue.clear(); }

    void type(std::string_view keys) {
        for (const char c : keys) queue.press({static_cast<std::uint8_t>(c), 0});
    }
    void click(CanvasPoint p, bool erase = false) {
        queue.pointer({PointerEvent::Kind::press, 112 + p.column, 68 + p.row, erase});
        queue.pointer({PointerEvent::Kind::release, 112 + p.column, 68 + p.row, erase});
    }
    void drag(CanvasPoint from, CanvasPoint to, bool erase = false) {
        queue.pointer({PointerEvent::Kind::press, 112 + from.column, 68 + from.row, erase});
        queue.pointer({PointerEvent::Kind::move, 112 + to.column, 68 + to.row, erase});
        queue.pointer({PointerEvent::Kind::release, 112 + to.column, 68 + to.row, erase});
    }
    // A host command's shortcut pressed, with the PC key it is where it is no command.
    void command(pc::HostCommand command) {
        const struct {
            pc::HostCommand command;
            pc::BiosKey key;
        } shortcuts[] = {{pc::HostCommand::undo, {26, 44}},
                         {pc::HostCommand::redo, {25, 21}},
                         {pc::HostCommand::save, {19, 31}}};
        for (const auto& shortcut : shortcuts) {
            if (shortcut.command == command) queue.command(command, shortcut.key);
        }
    }

    layout::KeyQueue queue;
    std::vector<pc::BiosKey> taken;  // every key the program took

private:
    const host::MemoryDisplay& display_;
};

// A run of the whole program of its own, inside a test.
class SystemRun : public SystemFixture {
public:
    void TestBody() override {}
    using SystemFixture::canvas;
    using SystemFixture::count;
    using SystemFixture::file;
    using SystemFixture::files;
    using SystemFixture::keyboard;
    using SystemFixture::row;
    using SystemFixture::run;
    const host::PagePixels& snapshotPage() const { return page; }
    int bells() const { return console.bells; }
};

class PointerFixture : public SystemRun {
public:
    int runQueued() {
        ProgramSettings settings;
        settings.snapshot = [this](const Screen& screen) { page = screen.page(); };
        settings.pictureName = [this](const layout::PictureName& name) {
            names.push_back(name);
            queued.queue.setPictureName(name.name);
        };
        host::Host host{display, queued, console, files};
        return runProgram(host, settings);
    }
    Bitmap canvasBits() const {
        Bitmap bits{};
        for (int row = 0; row < 64; ++row)
            for (int column = 0; column < 96; ++column)
                setBitmapPixel(bits, column, row, canvas(column, row) == 1);
        return bits;
    }

    QueueKeyboard queued{display};
    std::vector<layout::PictureName> names;
};

}  // namespace nubrix
