#!/usr/bin/python3
"""Builds the user manual: Markdown to HTML with Debian's python3-markdown, HTML to PDF with
WeasyPrint, both for Debian's own interpreter.

usage: build-manual.py SOURCE.md STYLE.css PICTURES-BASE VERSION OUTPUT.pdf

Picture paths in the source are relative to PICTURES-BASE. A missing picture fails the build:
WeasyPrint would only warn and leave a gap in the page. Every picture is printed at one scale,
the whole window across the text's width, so that a cut-out shows the window's parts at the
size they have in the whole.
"""

import html
import os
import struct
import sys
import tempfile
import xml.etree.ElementTree as etree

import markdown
import weasyprint
from markdown.treeprocessors import Treeprocessor

# The window's width in the pictures: twice its design width of 765 pixels.
TEXT_WIDTH_PIXELS = 1530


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


def build(source, style, base, version, output):
    with open(source, encoding="utf-8") as f:
        text = f.read()

    md = markdown.Markdown(
        extensions=["meta", "tables", "fenced_code", "md_in_html", "toc", "smarty",
                    FigureExtension(base)],
        extension_configs={
            "toc": {"toc_depth": "1-2"},
            # The window's own texts end in three full stops ("Save as..."): keep them.
            "smarty": {"smart_ellipses": False},
        },
    )
    body = md.convert(text)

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

    document = weasyprint.HTML(string=page, base_url=base + os.sep)
    # Written beside the target and renamed: a failed build leaves no PDF that looks complete.
    handle, temporary = tempfile.mkstemp(
        prefix=".manual-", suffix=".pdf", dir=os.path.dirname(os.path.abspath(output)))
    os.close(handle)
    try:
        document.write_pdf(temporary, stylesheets=[weasyprint.CSS(filename=style)])
        os.chmod(temporary, 0o644)
        os.replace(temporary, output)
    finally:
        if os.path.exists(temporary):
            os.remove(temporary)


if __name__ == "__main__":
    if len(sys.argv) != 6:
        sys.exit("usage: build-manual.py SOURCE.md STYLE.css PICTURES-BASE VERSION OUTPUT.pdf")
    build(*sys.argv[1:])
