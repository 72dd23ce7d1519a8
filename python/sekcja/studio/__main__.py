"""python3 -m sekcja.studio [--port N] [--host H]: serves the studio; its URL
is the first line on stdout."""

import argparse
import sys

from .app import DEFAULT_HOST, DEFAULT_PORT, Limits, serve


def main(argv=None):
    parser = argparse.ArgumentParser(
        prog="python3 -m sekcja.studio",
        description="Serves sekcja's page in the browser: sections, signature curves, modes, "
                    "design strengths and the box column of the deck.")
    parser.add_argument("--host", default=DEFAULT_HOST,
                        help=f"address to listen on (default {DEFAULT_HOST}, this machine only)")
    parser.add_argument("--port", type=int, default=DEFAULT_PORT,
                        help=f"port (default {DEFAULT_PORT}; 0 picks a free one)")
    parser.add_argument("--time-limit", type=float, default=Limits.seconds, metavar="S",
                        help=f"longest time of one analysis in seconds (default {Limits.seconds:g})")
    parser.add_argument("--read-time", type=float, default=Limits.read_seconds, metavar="S",
                        help="longest time for a request to arrive, from its first byte (default "
                             f"{Limits.read_seconds:g}); a connection over it is closed")
    parser.add_argument("--connections", type=int, default=Limits.connections, metavar="N",
                        help=f"most connections open at once (default {Limits.connections})")
    args = parser.parse_args(argv)
    if not 0 <= args.port <= 65535:
        parser.error(f"--port {args.port}: must be 0 to 65535")
    if not args.time_limit > 0:
        parser.error(f"--time-limit {args.time_limit}: must be positive")
    if not args.read_time > 0:
        parser.error(f"--read-time {args.read_time}: must be positive")
    if not args.connections >= 1:
        parser.error(f"--connections {args.connections}: must be at least 1")
    # pictures are drawn for files and the page only: no window system
    import matplotlib
    matplotlib.use("Agg")
    try:
        serve(args.host, args.port, Limits(seconds=args.time_limit, read_seconds=args.read_time,
                                           connections=args.connections))
    except OSError as e:
        print(f"sekcja studio: cannot listen on {args.host} port {args.port}: {e.strerror or e}",
              file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main())
