"""The Python snippets of the README and docs/python.md run as written, each
in an empty folder of its own, as a reader would first try them."""

import pathlib
import re
import subprocess
import sys

import pytest

SOURCE = pathlib.Path(__file__).resolve().parents[2]
DOCUMENTS = ["README.md", "docs/python.md"]
FENCE = re.compile(r"^```python\n(.*?)^```$", re.MULTILINE | re.DOTALL)


def snippets():
    found = []
    for document in DOCUMENTS:
        text = (SOURCE / document).read_text(encoding="utf-8")
        blocks = FENCE.findall(text)
        # A document whose snippets this cannot find is a failure, not a pass.
        assert blocks, f"no python snippets found in {document}"
        found += [pytest.param(block, id=f"{document}:{index}")
                  for index, block in enumerate(blocks)]
    return found


@pytest.mark.parametrize("code", snippets())
def test_the_snippet_runs_in_an_empty_folder(tmp_path, code):
    done = subprocess.run([sys.executable, "-c", code], cwd=tmp_path, capture_output=True,
                          text=True, check=False)
    assert done.returncode == 0, done.stderr
