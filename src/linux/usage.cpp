#include "linux/usage.h"

namespace nubrix::linux_host {

const char* usageLine() {
    return "Usage: nubrix [-h | --help | -V | --version]\n";
}

const char* usageText() {
    return "Usage: nubrix [-h | --help | -V | --version]\n"
           "Edit a one-bit picture of 96 x 64 pixels; each save writes NAME.BIN (768 bytes) and\n"
           "NAME.INC (64 lines of .DB data) in the folder nubrix was started in.\n"
           "\n"
           "Keys:\n"
           "  arrows, H P K M  move the cursor up, down, left, right\n"
           "  Space            toggle the pixel under the cursor\n"
           "  Enter            pen on / off; with the pen on, every move draws\n"
           "  F                flood-fill the area under the cursor\n"
           "  Esc              the menu: Q quit, S save, L load, N new picture, R return\n"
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
           "Exit status:\n"
           "  0        the normal end: quit, the end of the key script, the window closed, Ctrl+C in\n"
           "           the terminal while the keys come from the window, SIGTERM or SIGHUP\n"
           "  2        a usage error\n"
           "  3        the window or the X server was lost\n"
           "  5 to 76  the number of the error that ended the program (5: no window can be opened)\n"
           "  130      a break (Ctrl+C or Ctrl+Break at the name prompt)\n"
           "  255      the host could not be set up\n"
           "\n"
           "  -h, --help     show this text and exit\n"
           "  -V, --version  show the version and exit\n";
}

}  // namespace nubrix::linux_host
