#pragma once
// The services the PC gave the program, as one bundle handed to the system at start.
#include "host/streams.h"
#include "host/display.h"
#include "host/file_system.h"
#include "host/keyboard.h"

namespace nubrix::host {

struct Host {
    Display& display;
    Keyboard& keyboard;
    Streams& streams;
    FileSystem& files;
};

}  // namespace nubrix::host
