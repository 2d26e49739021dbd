// The page's find reads only what is laid out, so before it looks for `word`
// the part of textparts.js that holds its next occurrence after the selection
// (from the start when none follows) is laid out, and the part after it, where
// the occurrence may end. Parts stay laid out once they are.
function orvanaLayOutFound(mark, word) {
  if (!mark || !word) return;
  var parts = document.querySelectorAll('[' + mark + ']');
  if (parts.length === 0) return;
  var lower = word.toLowerCase(), selection = document.getSelection();
  var from = selection && selection.rangeCount > 0 ? selection.focusNode : null;
  var start = 0;
  if (from)
    while (start < parts.length && !parts[start].contains(from) &&
           (parts[start].compareDocumentPosition(from) & Node.DOCUMENT_POSITION_FOLLOWING))
      ++start;
  function layOut(part) {
    if (!part || !part.hasAttribute(mark)) return;
    if (part.orvanaPart) orvanaPartPin(part.orvanaPart);
    else part.style.contentVisibility = 'visible';
  }
  for (var i = 0; i < parts.length; ++i) {
    var part = parts[(start + i) % parts.length];
    if (part.textContent.toLowerCase().indexOf(lower) >= 0) {
      layOut(part);
      layOut(part.nextElementSibling);
      if (i > 0 || !from || !part.contains(from)) return;
    }
  }
}
