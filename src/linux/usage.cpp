/*
 * Makes the program's help texts as strings and leaves the printing to the caller. The long text
 * is put together from two key lists, built row by row from the tables of the pc code, and from
 * fixed paragraphs around them. A row added to either table therefore shows up in the help by
 * itself, while options, environment variables and exit statuses are written out by hand and must
 * be kept in step with the code that acts on them.
 */
#include "linux/usage.h"

#include "pc/host_commands.h"

namespace nubrix::linux_host {

// The pointer is to a string literal, so it stays valid for the whole run and is not freed. The
// same three lines open usageText(), so a changed option has to be edited in both places.
const char* usageLine() {
    return "Usage: nubrix [-h | --help | -V | --version | --desktop]\n"
           "       nubrix --history | --show N | --restore N [NAME]\n"
           "       nubrix [--desktop] [--resume [N] | [DIR/]NAME[.BIN] | [DIR/]PICTURE | DIR/]\n";
}

std::string usageText() {
    std::string keys;
    for (const pc::ProgramKeysRow& row : pc::programKeys()) {
        std::string line = "  " + std::string(row.keys);
        // Pads the keys to a column of 19, so that the descriptions line up: six characters of
        // keys make 8 with the indent and get 11 blanks. resize also cuts, so row.keys must stay
        // within 17 characters, and within 16 to keep a blank before the description.
        line.resize(19, ' ');
        keys += line + std::string(row.does) + "\n";
    }
    std::string commands;
    // The string built in this loop hides the outer list of the same name, which is complete by
    // now; these rows gather in commands.
    for (const pc::HostCommandRow& row : pc::hostCommandTable()) {
        // Keys too wide for the column get a line of their own, so that no line runs past 80.
        std::string keys = "  " + pc::shortcutText(row.window);
        // The size includes the indent of two. A shortcut of 15 characters gives 17 and stays on
        // the line with two blanks after it; one of 16 gives 18 and is broken off.
        if (keys.size() > 17) keys += "\n";
        // The size tells the two cases apart: at most 17 without a line break, at least 19 with
        // one. In the second case 19 blanks follow the break, so a shortcut of 16 characters grows
        // from 2 + 16 + 1 = 19 to 38 and its help starts in the same column, one line lower.
        keys.resize(keys.size() < 19 ? 19 : keys.size() + 19, ' ');
        // The column leaves 61 of the 80 characters for row.help, which is neither wrapped nor cut
        // here.
        commands += keys + std::string(row.help) + "\n";
    }
    // Neighbouring literals merge at compile time, so only the two lists are joined in at run
    // time. The figures in the text are typed in and follow no constant: the 768 bytes, for one,
    // are 96 * 64 / 8, and a change of the picture's size would have to be made here by hand.
    return "Usage: nubrix [-h | --help | -V | --version | --desktop]\n"
           "       nubrix --history | --show N | --restore N [NAME]\n"
           "       nubrix [--desktop] [--resume [N] | [DIR/]NAME[.BIN] | [DIR/]PICTURE | DIR/]\n"
           "Edit a one-bit picture of 96 x 64 pixels; each save writes NAME.BIN (768 bytes) and\n"
           "NAME.INC (64 lines of .DB data) in the folder nubrix was started in.\n"
           "\n"
           "Keys:\n" +
           keys + "In the edit loop, keys of the window (at the menu and the prompts they are the PC's):\n" +
           commands +
           "\n"
           "The mouse, on the canvas while the editor waits in the edit loop: with the pencil (B)\n"
           "a click moves the cursor there and toggles the pixel, a drag with the left button\n"
           "draws its path, with the right button erases it; with another tool a drag draws its\n"
           "shape, previewed until the button is let go (Esc drops it). Each tool types the PC\n"
           "keys of its pixels, one change for Ctrl+Z, and leaves the pen off. The palette in the\n"
           "side panel shows the tools; a click on one chooses it. A notch of the wheel zooms in\n"
           "or out one step, as Ctrl+= and Ctrl+- do.\n"
           "\n"
           "NAME or NAME.BIN: loads NAME.BIN at start (Esc L NAME Enter); it must exist. With DIR/\n"
           "in front, the editor starts in DIR (drive C: is DIR, the title says so). PICTURE: a\n"
           "PNG, PBM, XBM, BMP or a source file of an array, read as nubrix-convert reads it (and\n"
           "scaled down as --fit does when larger), typed onto the canvas and named after the\n"
           "file, so that Ctrl+S writes NAME.BIN and NAME.INC. --resume [N]: history entry N (the\n"
           "newest without N) typed onto the canvas, unnamed and unsaved. The title shows the\n"
           "picture's name, with a * while the picture differs from what was saved or loaded.\n"
           "\n"
           "Files: drive C: is the start folder; names have up to eight letters and no extension,\n"
           "optionally with folders in front (GFX\\HERO); no name reaches outside the start folder.\n"
           "When standard input is not a terminal, its bytes are the keys, and the program ends\n"
           "when they run out.\n"
           "\n"
           "Environment:\n"
           "  SDL_VIDEODRIVER  dummy: the graphics mode with no window (scripted runs)\n"
           "  NUBRIX_SNAPSHOT  FILE: write the screen as a PNG just before the end\n"
           "  XDG_STATE_HOME   the history is in $XDG_STATE_HOME/nubrix/history/\n"
           "                   (default ~/.local/state/nubrix/history/)\n"
           "\n"
           "History: nothing is lost. When standard input is a terminal, an unsaved picture at the\n"
           "end (also when the window is lost), the picture N clears and the old files a save\n"
           "replaces become numbered entries of the history (the newest 200, and all of the last\n"
           "30 days, are kept); the end names each one's --resume and --restore commands on\n"
           "standard error, as the shell runs them. After an error ending in the window, R on the\n"
           "terminal starts again with the picture.\n"
           "When the history cannot be written, the picture goes under $XDG_RUNTIME_DIR, else\n"
           "under $TMPDIR/nubrix-UID (or /tmp), and at last its listing is printed for\n"
           "nubrix-convert; N and S drop a picture only once it is kept or printed.\n"
           "\n"
           "Exit status:\n"
           "  0        the normal end: quit, the end of the key script, the window closed, Ctrl+C in\n"
           "           the terminal while the keys come from the window, SIGTERM or SIGHUP\n"
           "  1        a history command refused (no such entry, a file in the way)\n"
           "  2        a usage error\n"
           "  3        the window or the X server was lost\n"
           "  5 to 76  the number of the error that ended the program (5: no window can be opened)\n"
           "  130      a break (Ctrl+C or Ctrl+Break at the name prompt)\n"
           "  255      the host could not be set up\n"
           "\n"
           "  -h, --help         show this text and exit\n"
           "  -V, --version      show the version and exit\n"
           "  --desktop          as the desktop menu starts it: in the home folder, and after an\n"
           "                     ending with a message, wait for a key before the terminal closes\n"
           "  --history          list the history, oldest first: number, time, why, start folder\n"
           "  --show N           print entry N in braille characters, 48 x 16\n"
           "  --resume [N]       edit entry N (default the newest) here, typed onto the canvas\n"
           "  --restore N [NAME] write entry N here as NAME.BIN and NAME.INC (default the first\n"
           "                     free RESTORE1, RESTORE2 ...); an existing file is never replaced\n";
}

}  // namespace nubrix::linux_host
