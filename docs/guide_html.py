#!/usr/bin/env python3
"""Writes the guide to the experiment as a web page that a browser shows well.

Usage: guide_html.py GUIDE.md OUT.html

The Markdown becomes HTML with Debian's python3-markdown, under a style of its own, and every
picture that the guide shows is copied to the same place relative to OUT.html as it has
relative to GUIDE.md (guide/rocket.png), so the page and its folder of pictures can be
installed anywhere together. A picture that is missing, or a link that leaves the guide's
folder, stops the script with a message; nothing is written then.
"""

import html
import os
import re
import shutil
import sys
import tempfile
from pathlib import Path, PurePosixPath

import markdown

STYLE = """
body { font-family: "Liberation Sans", Arial, sans-serif; line-height: 1.5; color: #1b1b1b;
       background: #fdfdfd; max-width: 52em; margin: 2em auto; padding: 0 1.2em; }
h1, h2, h3 { line-height: 1.25; }
h2 { border-bottom: 1px solid #ccc; padding-bottom: 0.2em; margin-top: 2em; }
code, pre { font-family: "Liberation Mono", monospace; font-size: 0.92em; }
pre { background: #f1f1f1; padding: 0.7em 1em; overflow-x: auto; border-radius: 4px; }
code { background: #f1f1f1; padding: 0 0.2em; }
pre code { background: none; padding: 0; }
table { border-collapse: collapse; margin: 1em 0; }
th, td { border: 1px solid #bbb; padding: 0.25em 0.6em; text-align: left; vertical-align: top; }
th { background: #eee; }
img { max-width: 100%; image-rendering: pixelated; }
td img { width: 100%; max-width: 330px; image-rendering: auto; }
"""

PAGE = """<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>{title}</title>
<style>{style}</style>
</head>
<body>
{body}
</body>
</html>
"""


def local_target(reference):
    """The relative path that a link or a picture names, or None for a URL or an anchor."""
    if re.match(r"^[a-zA-Z][a-zA-Z0-9+.-]*:", reference) or reference.startswith(("#", "/")):
        return None
    path = reference.split("#", 1)[0]
    return PurePosixPath(path) if path else None


def main(argv):
    if len(argv) != 3:
        sys.exit("usage: guide_html.py GUIDE.md OUT.html")
    source, out = Path(argv[1]), Path(argv[2])
    converter = markdown.Markdown(
        extensions=["tables", "fenced_code", "toc", "sane_lists"], output_format="html"
    )
    body = converter.convert(source.read_text(encoding="utf-8"))

    title_match = re.search(r"<h1[^>]*>(.*?)</h1>", body, re.S)
    title = re.sub(r"<[^>]+>", "", title_match.group(1)) if title_match else "Tessaline"

    pictures = []
    for reference in re.findall(r'<img[^>]*\ssrc="([^"]*)"', body):
        target = local_target(html.unescape(reference))
        if target is None:
            continue
        if ".." in target.parts:
            sys.exit(f"guide_html.py: the picture {target} lies outside the guide's folder")
        if not (source.parent / target).is_file():
            sys.exit(f"guide_html.py: the guide shows {target}, which {source.parent} does not hold")
        pictures.append(target)
    for reference in re.findall(r'<a[^>]*\shref="([^"]*)"', body):
        target = local_target(html.unescape(reference))
        if target is not None and target not in pictures:
            sys.exit(f"guide_html.py: the guide links to {target}, which its web page would not hold")

    out.parent.mkdir(parents=True, exist_ok=True)
    # The folders of pictures are made afresh, so a picture the guide no longer shows goes.
    for folder in sorted({picture.parts[0] for picture in pictures if len(picture.parts) > 1}):
        shutil.rmtree(out.parent / folder, ignore_errors=True)
    for picture in pictures:
        (out.parent / picture).parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(source.parent / picture, out.parent / picture)

    page = PAGE.format(title=html.escape(title), style=STYLE, body=body)
    with tempfile.NamedTemporaryFile("w", encoding="utf-8", dir=out.parent, delete=False) as file:
        file.write(page)
    os.chmod(file.name, 0o644)
    os.replace(file.name, out)


if __name__ == "__main__":
    main(sys.argv)
