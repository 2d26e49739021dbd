// The HTML editor's own functions in its document (QWebViewEdit).

// The body editable; a caret at its start until the user places one. The
// body is the document's focused element, so that keys reach the caret as
// soon as the view has the keyboard, before any click into it.
function orvanaMakeEditable() {
  if (!document.body) document.documentElement.appendChild(document.createElement('body'));
  document.body.contentEditable = 'true';
  document.body.focus();
  return true;
}

// Called once the renderer has run every script sent before it: the edits
// asked while the document loaded are then in it. The body takes the focus
// it could not take while a large document was held out of sight (a caret
// the edits placed in it stays where it is), then the typing that waited
// goes in as the page's own editing commands ([command, value] each), in the
// same task: the words show with the body, where keys handed over one by one
// showed long after it on a large text.
function orvanaOpenInput(typing) {
  var body = document.body;
  if (body && body.isContentEditable) body.focus();
  typing.forEach(function (edit) { document.execCommand(edit[0], false, edit[1]); });
  return true;
}

// The sources of the content's own pictures, noted when it has loaded, and
// read back when they are judged (all pictures if they were not noted).
var orvanaNotedPictures = null;
function orvanaPictureSources() {
  return Array.from(document.images).map(function (i) { return i.getAttribute('src') || ''; });
}
function orvanaNoteContentPictures() {
  orvanaNotedPictures = orvanaPictureSources();
  return true;
}
function orvanaContentPictures() {
  return orvanaNotedPictures || orvanaPictureSources();
}
// Pictures whose source is one of `refused` lose it.
function orvanaRefusePictures(refused) {
  Array.from(document.images).forEach(function (i) {
    if (refused.indexOf((i.getAttribute('src') || '').trim()) >= 0) i.setAttribute('src', '');
  });
}

// Inserts `html` through the DOM: the editing command's insertHTML merges an
// inserted block into the paragraph after it and drops its spans, which
// would take the signature block's ids (and the quote's frame) apart. At the
// caret, or at the start of the body (`atStart`, or no caret in it), in
// front of what was inserted there before; the caret goes after what was
// inserted (to the body's start with `atStart`).
function orvanaInsertHtml(html, atStart) {
  var body = document.body; if (!body) return false;
  body.contentEditable = 'true';
  var sel = window.getSelection(), r;
  if (atStart || !sel.rangeCount || !body.contains(sel.anchorNode)) {
    r = document.createRange(); r.setStart(body, 0); r.collapse(true);
  } else {
    r = sel.getRangeAt(0); r.deleteContents();
  }
  var fragment = r.createContextualFragment(html), last = fragment.lastChild;
  r.insertNode(fragment);
  var caret = document.createRange();
  if (atStart || !last) caret.setStart(body, 0); else caret.setStartAfter(last);
  caret.collapse(true); sel.removeAllRanges(); sel.addRange(caret);
  return true;
}

// The first element matching `selector` gets `html` as its content.
function orvanaSetElementContent(selector, html) {
  var e = document.querySelector(selector);
  if (e) e.innerHTML = html;
}

// The body's font; a family this computer lacks falls back to a sans-serif
// face, not to the browser's serif one.
function orvanaSetDefaultFont(family, points, colour) {
  var b = document.body; if (!b) return;
  b.style.fontFamily = family + ', sans-serif';
  b.style.fontSize = points + 'pt';
  b.style.color = colour;
}

// The text as laid out whole, a text in parts too (innerText reads only what
// is laid out; textparts.js).
function orvanaPlainText() {
  return orvanaPartsText();
}

// Text nodes of the body, for marking and replacing words in the text only.
function orvanaTextNodes() {
  var nodes = [];
  if (!document.body) return nodes;
  var walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT, null);
  while (walker.nextNode()) nodes.push(walker.currentNode);
  return nodes;
}

// Selects the next occurrence of `word` (letter case ignored), the part of a
// long text that holds it laid out first (`partMark`, textpartsfind.js).
function orvanaFindNext(partMark, word) {
  if (partMark) orvanaLayOutFound(partMark, word);
  return window.find(word, false, false, true);
}

// Marks every occurrence of `word` in the text (letter case ignored) with a
// yellow find mark, which the saved text leaves out; the count.
function orvanaMarkAll(word) {
  var lower = word.toLowerCase(), count = 0;
  orvanaTextNodes().forEach(function (node) {
    if (node.parentNode && node.parentNode.classList && node.parentNode.classList.contains('orvana-find-mark')) return;
    var text = node.nodeValue, at = text.toLowerCase().indexOf(lower);
    while (at >= 0) {
      var hit = node.splitText(at);
      node = hit.splitText(word.length);
      var span = document.createElement('span');
      span.className = 'orvana-find-mark';
      span.style.backgroundColor = 'yellow';
      hit.parentNode.insertBefore(span, hit);
      span.appendChild(hit);
      ++count;
      text = node.nodeValue; at = text.toLowerCase().indexOf(lower);
    }
  });
  return count;
}

// Replaces every occurrence of `word` in the text (never in the markup); the
// count.
function orvanaReplaceText(word, replacement) {
  var count = 0;
  orvanaTextNodes().forEach(function (node) {
    var parts = node.nodeValue.split(word);
    if (parts.length > 1) { count += parts.length - 1; node.nodeValue = parts.join(replacement); }
  });
  return count;
}
