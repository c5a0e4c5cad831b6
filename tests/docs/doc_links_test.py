#!/usr/bin/env python3
"""Every relative link and picture of the documentation points to something that exists.

Usage: doc_links_test.py SOURCE_DIR [GUIDE.html]

Checks README.md and docs/*.md of the sources: each link [text](target) and picture
![alt](target) that is not a URL names a file or folder that exists, relative to the page, and
an anchor (#part, or page.md#part) names a heading of that page, as GitHub makes the anchors
of headings. With GUIDE.html, the guide's web page as the build made it: each src and href that
is not a URL names a file beside it, and each #anchor an id of the page.
"""

import re
import sys
from pathlib import Path
from urllib.parse import unquote

LINK = re.compile(r"!?\[(?:[^\]\[]|\[[^\]]*\])*\]\(\s*<?([^)\s>]+)>?(?:\s+\"[^\"]*\")?\s*\)")
URL = re.compile(r"^[a-zA-Z][a-zA-Z0-9+.-]*:")
HEADING = re.compile(r"^(#{1,6})\s+(.*?)\s*#*\s*$")


def prose_lines(text):
    """The lines of a Markdown page outside its code blocks, with inline code blanked."""
    in_fence = None
    previous_blank = True
    for line in text.splitlines():
        fence = re.match(r"^(```+|~~~+)", line)
        if in_fence:
            if line.startswith(in_fence):
                in_fence = None
            continue
        if fence:
            in_fence = fence.group(1)
            continue
        if previous_blank and line.startswith("    "):
            continue  # an indented code block, as long as it runs
        previous_blank = not line.strip()
        yield re.sub(r"`[^`]*`", "", line)


def anchors_of(page):
    """The anchors that GitHub gives the headings of a Markdown page."""
    seen = {}
    anchors = set()
    for line in prose_lines(page.read_text(encoding="utf-8")):
        heading = HEADING.match(line)
        if not heading:
            continue
        title = re.sub(r"[*_]|\[([^\]]*)\]\([^)]*\)", r"\1", heading.group(2))
        slug = re.sub(r"[^\w\- ]", "", title.lower()).replace(" ", "-")
        count = seen.get(slug, 0)
        seen[slug] = count + 1
        anchors.add(slug if count == 0 else f"{slug}-{count}")
    return anchors


def check_markdown(page, source):
    problems = []
    text = page.read_text(encoding="utf-8")
    links = [match for line in prose_lines(text) for match in LINK.findall(line)]
    links += re.findall(r'<(?:img|a)\s[^>]*(?:src|href)="([^"]+)"', text)
    for target in links:
        if URL.match(target):
            continue
        path, _, anchor = unquote(target).partition("#")
        linked = (page.parent / path).resolve() if path else page
        if not linked.exists():
            problems.append(f"{page.relative_to(source)}: {target} names nothing")
        elif anchor and linked.suffix == ".md" and anchor not in anchors_of(linked):
            problems.append(f"{page.relative_to(source)}: {target}: {linked.name} has no heading "
                            f"#{anchor}")
    return problems, len(links)


def check_html(page):
    problems = []
    text = page.read_text(encoding="utf-8")
    ids = set(re.findall(r'\sid="([^"]+)"', text))
    targets = re.findall(r'\s(?:src|href)="([^"]+)"', text)
    for target in targets:
        if URL.match(target):
            continue
        path, _, anchor = unquote(target).partition("#")
        if path and not (page.parent / path).is_file():
            problems.append(f"{page}: {target} names no file beside the page")
        elif not path and anchor not in ids:
            problems.append(f"{page}: {target} names no id of the page")
    return problems, len(targets)


def main(argv):
    if len(argv) not in (2, 3):
        sys.exit(__doc__)
    source = Path(argv[1]).resolve()
    pages = [source / "README.md", *sorted((source / "docs").glob("*.md"))]
    problems, links = [], 0
    for page in pages:
        found, count = check_markdown(page, source)
        problems += found
        links += count
    if len(argv) == 3:
        found, count = check_html(Path(argv[2]).resolve())
        problems += found
        links += count
    for problem in problems:
        print(f"FAILED {problem}", file=sys.stderr)
    print(f"{links} links in {len(pages) + (len(argv) == 3)} pages: "
          f"{links - len(problems)} passed, {len(problems)} failed")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
