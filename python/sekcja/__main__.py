"""python3 -m sekcja [DIR]: runs the deck DIR/DA.TXT like the console program
(writes DIR/WYSK.TXT, same messages and exit status) and also draws DIR/path.png
(equilibrium path) and DIR/mode.png (buckled cross-section)."""

import argparse
import os
import sys

from . import run_deck

COMPLETE, STOPPED, NOT_STARTED = 0, 1, 2


def main(argv=None):
    parser = argparse.ArgumentParser(
        prog="python3 -m sekcja",
        description="Runs the deck DA.TXT of a folder: writes WYSK.TXT, path.png and mode.png there.")
    parser.add_argument("directory", nargs="?", default=".", help="folder holding DA.TXT (default: .)")
    parser.add_argument("--no-plots", action="store_true", help="write WYSK.TXT only")
    args = parser.parse_args(argv)

    d = args.directory
    deck = os.path.join(d, "DA.TXT")
    if not os.path.exists(deck):
        return _fail(f"DA.TXT: deck not found in {d}", NOT_STARTED)
    try:
        r = run_deck(d)
    except ValueError as e:
        return _fail(str(e), NOT_STARTED)
    except OSError as e:
        return _fail(f"{e.filename or 'DA.TXT'}: {e.strerror}", NOT_STARTED)

    sys.stdout.write(r.console)
    sys.stdout.flush()
    if r.stop:
        print(r.stop, file=sys.stderr)

    if not args.no_plots:
        # Pictures go to files only: no window system is needed or wanted.
        import matplotlib
        matplotlib.use("Agg")
        from . import plot
        if r.limit_state is not None:
            plot.equilibrium_path(r, os.path.join(d, "path.png"))
        else:
            print("sekcja: path.png not drawn: no limit state", file=sys.stderr)
        if r.mode is not None:
            plot.buckled_section(r, os.path.join(d, "mode.png"))
        else:
            print("sekcja: mode.png not drawn: no buckling mode", file=sys.stderr)
    return STOPPED if r.status else COMPLETE


def _fail(message, status):
    print(f"sekcja: {message}", file=sys.stderr)
    return status


if __name__ == "__main__":
    sys.exit(main())
