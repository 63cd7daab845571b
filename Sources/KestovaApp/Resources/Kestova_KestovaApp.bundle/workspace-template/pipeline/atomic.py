"""Crash-safe replacement of the pipeline's files: a reader (the application,
another script) sees the old file or the new one, never a part."""

import json
import os
import tempfile
from pathlib import Path


def write_bytes(path: Path, data: bytes, mode: int = 0o644) -> None:
    """Writes `data` to a temporary file beside `path`, syncs it and renames
    it over `path`; the temporary file is removed on every failure."""
    path = Path(path)
    descriptor, temporary = tempfile.mkstemp(prefix=f".{path.name}.", suffix=".tmp", dir=path.parent)
    try:
        with os.fdopen(descriptor, "wb") as handle:
            handle.write(data)
            handle.flush()
            os.fsync(handle.fileno())
        os.chmod(temporary, mode)
        os.replace(temporary, path)
    except BaseException:
        Path(temporary).unlink(missing_ok=True)
        raise


def write_json(path: Path, value, sort_keys: bool = True) -> None:
    """`value` as pretty JSON (two-space indent, UTF-8 kept) and a final line break."""
    text = json.dumps(value, indent=2, sort_keys=sort_keys, ensure_ascii=False) + "\n"
    write_bytes(path, text.encode("utf-8"))
