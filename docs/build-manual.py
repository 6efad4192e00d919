#!/usr/bin/python3
"""Builds the user manual: Markdown to HTML with Debian's python3-markdown, HTML to PDF with
WeasyPrint, both for Debian's own interpreter.

usage: build-manual.py SOURCE.md STYLE.css PICTURES-BASE VERSION OUTPUT.pdf [NAME=FILE ...]

Picture paths in the source are relative to PICTURES-BASE. A missing picture fails the build:
WeasyPrint would only warn and leave a gap in the page. Every window picture (PNG) is printed at
one scale, the whole window across the text's width, so that a cut-out shows the window's parts
at the size they have in the whole; a drawing (SVG) is printed at the width it gives in mm.

A line "<!-- insert NAME -->" in the source becomes the text of FILE as a code block: what a
program prints is taken from the program at build time, never copied by hand. An insertion
named but not given, or given but not used, fails the build.
"""

import html
import os
import re
import struct
import sys
import tempfile
import xml.etree.ElementTree as etree

import markdown
import weasyprint
from markdown.treeprocessors import Treeprocessor

# The window's width in the pictures: twice its design width of 765 pixels.
TEXT_WIDTH_PIXELS = 1530


def svg_width_mm(path):
    root = etree.parse(path).getroot()
    match = re.fullmatch(r"([0-9.]+)mm", root.get("width", ""))
    if not match:
        sys.exit("build-manual: a drawing must give its width in mm: " + path)
    return float(match.group(1))


def png_width(path):
    with open(path, "rb") as f:
        header = f.read(24)
    if header[:8] != b"\x89PNG\r\n\x1a\n" or header[12:16] != b"IHDR":
        sys.exit("build-manual: not a PNG picture: " + path)
    return struct.unpack(">I", header[16:20])[0]


class Figures(Treeprocessor):
    """A paragraph holding nothing but a picture becomes a figure, its text the caption; each
    picture gets its printed width."""

    def __init__(self, md, base):
        super().__init__(md)
        self.base = base

    def run(self, root):
        for picture in root.iter("img"):
            path = os.path.join(self.base, picture.get("src"))
            if not os.path.isfile(path):
                sys.exit("build-manual: missing picture: " + path)
            if path.endswith(".svg"):
                picture.set("style", f"width: {svg_width_mm(path):g}mm")
            else:
                share = min(1.0, png_width(path) / TEXT_WIDTH_PIXELS)
                picture.set("style", f"width: {share:.1%}")

        for paragraph in root.iter("p"):
            children = list(paragraph)
            if len(children) != 1 or children[0].tag != "img":
                continue
            if (paragraph.text or "").strip() or (children[0].tail or "").strip():
                continue
            paragraph.tag = "figure"
            children[0].tail = None
            etree.SubElement(paragraph, "figcaption").text = children[0].get("alt")


class FigureExtension(markdown.Extension):
    def __init__(self, base):
        super().__init__()
        self.base = base

    def extendMarkdown(self, md):
        md.treeprocessors.register(Figures(md, self.base), "figures", 5)


# The window's own texts in quotes and the names of the product, its maker and its formats are
# never broken by a hyphen: a reader looks for them as they stand.
QUOTED = re.compile(r"(&ldquo;|\u201c)(.{1,60}?)(&rdquo;|\u201d)")
NAMES = re.compile(r"\b(Corvane|Vandrell|Standalone)\b")


def unbroken(page):
    parts = re.split(r"(<[^>]*>)", page)
    for i in range(0, len(parts), 2):
        text = QUOTED.sub(r'<span class="ui">\1\2\3</span>', parts[i])
        parts[i] = NAMES.sub(r'<span class="ui">\1</span>', text)
    return "".join(parts)


def insert(text, insertions):
    used = set()

    def block(match):
        name = match.group(1)
        if name not in insertions:
            sys.exit("build-manual: nothing given to insert as " + name)
        used.add(name)
        with open(insertions[name], encoding="utf-8") as f:
            content = f.read().rstrip("\n")
        return "```\n" + content + "\n```"

    text = re.sub(r"^<!-- insert ([\w-]+) -->$", block, text, flags=re.MULTILINE)
    for name in insertions.keys() - used:
        sys.exit("build-manual: the source has no place to insert " + name)
    return text


def build(source, style, base, version, output, *insertion_args):
    insertions = {}
    for argument in insertion_args:
        name, separator, path = argument.partition("=")
        if not separator:
            sys.exit("build-manual: an insertion is NAME=FILE, not " + argument)
        insertions[name] = path
    with open(source, encoding="utf-8") as f:
        text = insert(f.read(), insertions)

    md = markdown.Markdown(
        extensions=["meta", "tables", "fenced_code", "md_in_html", "toc", "smarty",
                    FigureExtension(base)],
        extension_configs={
            "toc": {"toc_depth": "1-2"},
            # The window's own texts end in three full stops ("Save as..."): keep them.
            "smarty": {"smart_ellipses": False},
        },
    )
    body = unbroken(md.convert(text))

    meta = {key: " ".join(value) for key, value in md.Meta.items()}
    title = html.escape(meta.get("title", ""))
    subtitle = html.escape(meta.get("subtitle", ""))
    page = f"""<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>{title} {subtitle}</title>
<meta name="author" content="Vandrell"></head>
<body>
<section class="title-page">
<p class="title">{title}</p>
<p class="subtitle">{subtitle}</p>
<p class="version">Version {html.escape(version)} · Vandrell</p>
</section>
<nav class="contents"><p class="contents-title">Contents</p>{md.toc}</nav>
<main>{body}</main>
</body></html>"""

    stylesheets = [weasyprint.CSS(filename=style)]
    document = with_page_references(page, base, stylesheets)
    # Written beside the target and renamed: a failed build leaves no PDF that looks complete.
    handle, temporary = tempfile.mkstemp(
        prefix=".manual-", suffix=".pdf", dir=os.path.dirname(os.path.abspath(output)))
    os.close(handle)
    try:
        document.write_pdf(temporary)
        os.chmod(temporary, 0o644)
        os.replace(temporary, output)
    finally:
        if os.path.exists(temporary):
            os.remove(temporary)


REFERENCE = re.compile(r'(<a href="#([^"]+)">.*?)(</a>)', re.DOTALL)


def with_page_references(page, base, stylesheets):
    """A link to a section of the text gives the section's page: "(page 12)". WeasyPrint lays a
    target-counter() out at the width of a number it does not know yet, and a longer one then
    covers the space after it; so the numbers are written into the text, from a first layout,
    until the pages no longer move."""
    head, separator, main = page.partition("<main>")
    pages = {}
    for _ in range(4):
        def reference(match):
            return f"{match.group(1)} (page {pages.get(match.group(2), 10)}){match.group(3)}"

        text = head + separator + REFERENCE.sub(reference, main)
        document = weasyprint.HTML(string=text, base_url=base + os.sep).render(
            stylesheets=stylesheets)
        found = {anchor: number for number, laid_out in enumerate(document.pages, start=1)
                 for anchor in laid_out.anchors}
        missing = {match.group(2) for match in REFERENCE.finditer(main)} - found.keys()
        if missing:
            sys.exit("build-manual: links to no section: " + ", ".join(sorted(missing)))
        if found == pages:
            return document
        pages = found
    sys.exit("build-manual: the page references do not settle")


if __name__ == "__main__":
    if len(sys.argv) < 6:
        sys.exit("usage: build-manual.py SOURCE.md STYLE.css PICTURES-BASE VERSION OUTPUT.pdf "
                 "[NAME=FILE ...]")
    build(*sys.argv[1:])
