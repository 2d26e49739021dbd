#pragma once
// A page script for the tests that read what a text shows line by line:
// `orvanaShownLines(root)` answers the lines `root` shows, each ended by a
// line break or a block's edge as the text is drawn (a break that ends a
// block's last line makes no line of its own), white space collapsed and
// no-break spaces read as spaces. Read from the document's tree, not from
// its layout: laying a 5 MB text out whole takes minutes on a busy machine,
// and innerText counts a break before a block as an empty line.

namespace testsupport {

inline constexpr char kShownLines[] = R"JS(
function orvanaShownLines(root) {
  var lines = [], line = '';
  var blocks = /^(ADDRESS|ARTICLE|BLOCKQUOTE|CENTER|DD|DIV|DL|DT|FORM|H[1-6]|HR|LI|OL|P|PRE|SECTION|TABLE|TR|UL)$/;
  function end(always) {
    var text = line.replace(/[ \t\r\n\f]+/g, ' ').trim();
    if (text || always) lines.push(text.replace(/\u00a0/g, ' '));
    line = '';
  }
  function walk(node) {
    for (var child = node.firstChild; child; child = child.nextSibling) {
      if (child.nodeType === 3) { line += child.nodeValue; continue; }
      if (child.nodeType !== 1 || /^(STYLE|SCRIPT|TEMPLATE)$/.test(child.nodeName)) continue;
      if (child.nodeName === 'BR') { end(true); continue; }
      var block = blocks.test(child.nodeName);
      if (block) end(false);
      walk(child);
      if (block) end(false);
    }
  }
  walk(root);
  end(false);
  return lines;
}
)JS";

} // namespace testsupport
