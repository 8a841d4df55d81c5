#!/usr/bin/env bash
# Makes docs/epub_chapter.png: a chapter of a book that pandoc makes from
# fortunes-de, rendered by headless Chromium in two narrow justified
# columns, as the book has it (left) and after `syllabix --epub` (right).
#
#   bash tools/epub_screenshot.sh SYLLABIX
set -eu -o pipefail

syllabix=$(realpath "$1")
top=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# The first fortunes of zitate, each a paragraph.
awk 'BEGIN { RS = "\n%\n" } NR <= 6 { gsub(/[*_#`]/, " "); print $0 "\n" }' /usr/share/games/fortunes/de/zitate >prose.md
pandoc --metadata title=Zitate --metadata lang=de prose.md -o book.epub
"$syllabix" --epub book.epub -o hyphenated.epub
unzip -p book.epub EPUB/text/ch001.xhtml >before.xhtml
unzip -p hyphenated.epub EPUB/text/ch001.xhtml >after.xhtml

# The paragraphs of each, side by side.
body() { sed -n '/<p>/,/<\/p>/p' "$1"; }
{
  echo '<!DOCTYPE html><html lang="de"><head><meta charset="utf-8"><style>'
  echo 'body { margin: 8px; font: 15px/1.35 serif; display: flex; gap: 24px; }'
  echo 'div { width: 210px; text-align: justify; } h2 { font: bold 13px sans-serif; margin: 0 0 6px; }'
  echo '</style></head><body>'
  echo '<div><h2>das Buch</h2>'; body before.xhtml; echo '</div>'
  echo '<div><h2>nach syllabix --epub</h2>'; body after.xhtml; echo '</div>'
  echo '</body></html>'
} >page.html
timeout 120 chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --user-data-dir="$work/profile" \
  --window-size=480,700 --screenshot="$top/docs/epub_chapter.png" "file://$work/page.html" 2>/dev/null
echo "wrote $top/docs/epub_chapter.png"
