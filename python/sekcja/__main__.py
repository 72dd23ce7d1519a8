"""python3 -m sekcja [--half-waves FIRST:LAST[:STEP]] [DIR]: runs the deck
DIR/DA.TXT like the console program (writes DIR/WYSK.TXT, same messages and
exit status) and also draws DIR/path.png (equilibrium path) and DIR/mode.png
(buckled cross-section)."""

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
    parser.add_argument("--half-waves", metavar="FIRST:LAST[:STEP]", type=_range,
                        help="half-wave numbers searched for the lowest critical load (default 1:1)")
    args = parser.parse_args(argv)

    d = args.directory
    deck = os.path.join(d, "DA.TXT")
    if not os.path.exists(deck):
        return _fail(f"DA.TXT: deck not found in {d}", NOT_STARTED)
    try:
        r = run_deck(d, half_waves=args.half_waves or (1, 1, 1))
    except ValueError as e:
        return _fail(str(e), NOT_STARTED)
    except OSError as e:
        return _fail(f"{e.filename or 'DA.TXT'}: {e.strerror}", NOT_STARTED)

    sys.stdout.write(r.console)
    sys.stdout.flush()
    if r.stop:
        print(r.stop, file=sys.stderr)
    note = _member_note(r, args.half_waves is not None)
    if note:
        print(note, file=sys.stderr)
    status = STOPPED if r.status else COMPLETE

    if not args.no_plots:
        # Pictures go to files only: no window system is needed or wanted.
        import matplotlib
        matplotlib.use("Agg")
        from . import plot
        pictures = (("path.png", plot.equilibrium_path, r.limit_state is not None, "no limit state"),
                    ("mode.png", plot.buckled_section, r.mode is not None, "no buckling mode"))
        for name, draw, drawable, why in pictures:
            if not drawable:
                print(f"sekcja: {name} not drawn: {why}", file=sys.stderr)
                continue
            # A picture that cannot be written leaves the analysis and its
            # results file as they are: said, and the analysis's status kept.
            try:
                draw(r, os.path.join(d, name))
            except (OSError, ValueError) as e:
                print(f"sekcja: {name} could not be written: {e}", file=sys.stderr)
    return status


def _range(text):
    """(first, last, step) of FIRST:LAST[:STEP]; the analysis checks the range."""
    parts = text.split(":")
    if not 2 <= len(parts) <= 3 or not all(p.isdigit() for p in parts):
        raise argparse.ArgumentTypeError(f"{text!r}: expected FIRST:LAST[:STEP], whole numbers")
    return tuple(int(p) for p in parts) + ((1,) if len(parts) == 2 else ())


def _member_note(r, asked):
    """The console program's message on the half-waves: the governing mode when
    a range was asked for; otherwise a note when the member, with more
    half-waves over its length, buckles below the one-half-wave value."""
    if asked:
        if r.critical_stress is None:
            return None
        n = r.half_waves
        return (f"sekcja: governing mode: {n} half-wave{'' if n == 1 else 's'} over L, critical stress "
                f"{r.critical_stress:.4g}")
    m = r.member_half_waves
    if r.critical_stress is None or m is None or m == r.half_waves:
        return None
    one, member = f"{r.critical_stress:.4g}", f"{r.member_critical_stress:.4g}"
    if r.member_capped:
        return (f"sekcja: note: this column buckles at {member} in {m} half-waves over L (one half-wave: "
                f"{one}), and the critical stress was still falling there: the member's value is lower "
                f"still; run with --half-waves 1:{m} to analyse that mode")
    return (f"sekcja: note: in {m} half-waves over L this column buckles at {member} (one half-wave: "
            f"{one}); run with --half-waves 1:{m} to analyse that mode")


def _fail(message, status):
    print(f"sekcja: {message}", file=sys.stderr)
    return status


if __name__ == "__main__":
    sys.exit(main())
