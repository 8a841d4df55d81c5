"""What the documentation checks read in a Markdown file: the prose lines
outside fenced code, the fenced blocks, and the anchors of its headings as
GitHub makes them."""
import re

FENCE = re.compile(r"^ {0,3}(`{3,}|~{3,})\s*([^`\s]*)")
CODE_SPAN = re.compile(r"(`+)(.+?)\1")


def fenced_blocks(text):
    """(line number of the opening fence, info string, lines inside) of each
    fenced code block."""
    blocks, inside = [], None
    for number, line in enumerate(text.split("\n"), 1):
        match = FENCE.match(line)
        if inside is None:
            if match:
                inside = (match.group(1), number, match.group(2), [])
        elif match and match.group(1)[0] == inside[0][0] and len(match.group(1)) >= len(inside[0]):
            blocks.append(inside[1:])
            inside = None
        else:
            inside[3].append(line)
    return blocks


def prose_lines(text):
    """(line number, line) of every line outside fenced code blocks."""
    inside = None
    for number, line in enumerate(text.split("\n"), 1):
        match = FENCE.match(line)
        if inside is None:
            if match:
                inside = match.group(1)
            else:
                yield number, line
        elif match and match.group(1)[0] == inside[0] and len(match.group(1)) >= len(inside):
            inside = None


def without_code_spans(line):
    return CODE_SPAN.sub("", line)


def code_spans(line):
    return [match.group(2).strip() for match in CODE_SPAN.finditer(line)]


def anchor_of(heading):
    """GitHub's anchor of a heading's text: its words in lower case, joined
    by hyphens, without punctuation."""
    text = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", heading)  # links keep their text
    text = re.sub(r"<[^>]+>", "", text).replace("`", "").strip().lower()
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors(text):
    """Every anchor a link into this page may name: its headings' (the
    second of the same name gets "-1", and so on) and explicit ids."""
    found, seen = set(), {}
    for _, line in prose_lines(text):
        match = re.match(r"^ {0,3}#{1,6}\s+(.*?)\s*#*\s*$", line)
        if match:
            anchor = anchor_of(match.group(1))
            count = seen.get(anchor, 0)
            seen[anchor] = count + 1
            found.add(anchor if count == 0 else f"{anchor}-{count}")
        for explicit in re.findall(r"<a\s+(?:name|id)=\"([^\"]+)\"", line):
            found.add(explicit)
    return found
