"""Shared by the reference generators: write a generated page, or check that it is current."""
import pathlib
import sys


def write_or_check(out, page, summary, script):
    """With --check on the command line, exits 1 unless out holds page; else writes it."""
    root = pathlib.Path(__file__).resolve().parent.parent
    name = out.relative_to(root)
    if "--check" in sys.argv[1:]:
        if not out.exists() or out.read_text() != page:
            print(f"{name} is out of date: run {pathlib.Path(script).name}", file=sys.stderr)
            sys.exit(1)
        print(f"{name} is up to date: {summary}")
        return
    out.write_text(page)
    print(f"wrote {name}: {summary}")
