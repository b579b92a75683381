#include "linux/usage.h"

namespace nubrix::linux_host {

const char* usageLine() {
    return "Usage: nubrix [--help | --version]\n"
           "       nubrix NAME   (loads NAME.BIN at start)\n";
}

const char* usageText() {
    return "Usage: nubrix [--help | --version]\n"
           "       nubrix NAME\n"
           "Edit a one-bit picture of 96 x 64 pixels; each save writes NAME.BIN (768 bytes) and\n"
           "NAME.INC (64 lines of .DB data) in the folder nubrix was started in.\n"
           "\n"
           "Keys:\n"
           "  arrows, H P K M  move the cursor up, down, left, right\n"
           "  Space            toggle the pixel under the cursor\n"
           "  Enter            pen on / off; with the pen on, every move draws\n"
           "  F                flood-fill the area under the cursor\n"
           "  Esc              the menu: Q quit, S save, L load, N new picture, R return\n"
           "  Ctrl+Z           undo the last change (a Space, a fill, a load, N, a pen stroke)\n"
           "  Ctrl+Y, Ctrl+Shift+Z  redo\n"
           "  Ctrl+S           save under the name of the last save or load (else the S prompt)\n"
           "\n"
           "The mouse, on the canvas while the editor waits in the edit loop: a click moves the\n"
           "cursor there and toggles the pixel; a drag with the left button draws its path, with\n"
           "the right button erases it. The wheel shows the canvas up close or the whole page.\n"
           "\n"
           "NAME: loads NAME.BIN at start (Esc L NAME Enter); it must exist. The title shows the\n"
           "name of the last save or load, with a * while the picture differs from it.\n"
           "\n"
           "Files: drive C: is the start folder; names have up to eight letters and no extension,\n"
           "optionally with folders in front (GFX\\HERO); no name reaches outside the start folder.\n"
           "When standard input is not a terminal, its bytes are the keys, and the program ends\n"
           "when they run out.\n"
           "\n"
           "Environment:\n"
           "  SDL_VIDEODRIVER  dummy: the graphics mode with no window (scripted runs)\n"
           "  NUBRIX_SNAPSHOT  FILE: write the screen as a PNG just before the end\n"
           "  XDG_STATE_HOME   unsaved work at the end goes to $XDG_STATE_HOME/nubrix/rescue/\n"
           "                   (default ~/.local/state/nubrix/rescue/)\n"
           "\n"
           "Exit status: 0 at the normal end, the error number after an error, 130 after a break,\n"
           "2 for a usage error.\n"
           "\n"
           "  --help     show this text and exit\n"
           "  --version  show the version and exit\n";
}

}  // namespace nubrix::linux_host
