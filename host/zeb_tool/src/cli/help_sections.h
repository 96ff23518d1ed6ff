// The closing sections of the tool's help: its environment, its files and
// examples. The man page takes them from the help, section by section.
#ifndef HOST_ZEB_TOOL_SRC_CLI_HELP_SECTIONS_H_
#define HOST_ZEB_TOOL_SRC_CLI_HELP_SECTIONS_H_

namespace zeb_tool {

// One string literal holds the three closing sections of the help as finished text. A section
// title stands at the left margin and ends in a colon, its body is indented, and an empty line
// parts it from the next; keep that layout for a reader that splits the text by section. The
// default of 60 s, the exit status and the file names are written out here, so a change to any of
// them has to be made here too.
inline constexpr char kHelpSections[] =
    "Environment:\n"
    "  ZEB_LOCK_WAIT  how many seconds a run waits for the store's lock while\n"
    "                 another run holds it (default 60; 0: not at all). A run\n"
    "                 that gives up fails with status 1.\n"
    "  ZEB_SINGLE_MACHINE  1: only this machine uses the store, as\n"
    "                 --single-machine says (0 or unset: not said).\n"
    "\n"
    "Files:\n"
    "  DIR/.zeb-lock  the store's lock file. Runs that change the store (new,\n"
    "                 write, import, rm) hold its lock alone, the others "
    "share\n"
    "                 it, and one that waits says so. It stays between runs.\n"
    "  DIR/zeb_*      the bitmap files, one a bitmap, each named after the\n"
    "                 bitmap's description (see zeb name and zeb parse).\n"
    "\n"
    "Examples:\n"
    "  Make a gray bitmap of a picture, list the store, save the bitmap as a\n"
    "  TIFF, and remove it, waiting at most 5 s for another run's lock:\n"
    "    $ zeb --store pics new 1 gray 640x480 --res 300x300\n"
    "    $ zeb --store pics import 1 photo.png\n"
    "    $ zeb --store pics ls\n"
    "    $ zeb --store pics export 1 copy.tif\n"
    "    $ ZEB_LOCK_WAIT=5 zeb --store pics rm 1\n";

}  // namespace zeb_tool

#endif  // HOST_ZEB_TOOL_SRC_CLI_HELP_SECTIONS_H_
