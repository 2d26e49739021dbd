// Takes the parts of textparts.js out of a copy of the document (`root`), so
// that what is saved and sent is the text as it was, with the edits made in
// it: each part's content takes its place. Editing may have cut a part in
// two (Enter in the middle of a line splits the block around the caret):
// where a part ends without ending its line and content follows, the line
// ended there, and a line break stands for the cut.
function orvanaUndoParts(root, mark) {
  if (!mark) return;
  var lineEnds = /^(BR|P|DIV|PRE|TABLE|UL|OL|DL|BLOCKQUOTE|HR|H[1-6]|SECTION|ARTICLE|CENTER|FORM|ADDRESS)$/;
  root.querySelectorAll('[' + mark + ']').forEach(function (part) {
    var parent = part.parentNode, last = part.lastChild;
    if (!parent) return;
    var endsLine = !last || (last.nodeType === 1 && lineEnds.test(last.nodeName));
    while (part.firstChild) parent.insertBefore(part.firstChild, part);
    if (!endsLine && part.nextSibling) parent.insertBefore(part.ownerDocument.createElement('br'), part);
    parent.removeChild(part);
  });
}
