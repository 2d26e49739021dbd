// What leaves a page by the clipboard (copy, cut) or a drag carries nothing
// of the program's own, and a paste puts lines in as lines.
//
// The engine's copy of a selection inside a reply's quote took along the
// quote, its frame and the two boxes that stand for the original's root and
// body (their ids made for this reply) and, inside a long text, the parts it
// is laid out in (their attribute made from the hold's id), into any program
// the person pasted into. A selection that touches anything of the
// program's is given out as its own content inside the text's own elements
// above it (up to the body or the quote's box): the program's boxes and
// parts give way to what they hold, no attribute "data-orvana-*", id
// "orvana-*", class "orvana-*" or style sheet is left; its text is the text
// the page shows. Any other selection is left to the engine.
//
// Inside a quote the engine's paste of anything but plain text first breaks
// the quote open around the caret, so that nothing pasted stands quoted: the
// quote and its boxes, ids and all, stood twice, and the first and last
// pasted lines joined the lines around them. There the paste's text goes in
// as lines, as typing puts them (one undo takes it out), and the quote stays
// one. Elsewhere a paste takes the program's marks out of what it brings (a
// copy made by an earlier build, or by the engine where this script did not
// run), gives no element an id the document already gives one, and puts
// plain blocks of text (p, div) in as their lines, each ended by a line
// break, so that the line the caret was on stays a line of its own after the
// last.
var orvanaQuoteBoxId = /^orvana-quote-[0-9a-f]+-(root|body)$/;

function orvanaIsQuoteBox(node) {
  return node.nodeType === 1 && orvanaQuoteBoxId.test(node.id || '');
}

function orvanaHasOwnAttribute(element, prefix) {
  for (var i = 0; i < element.attributes.length; ++i)
    if (element.attributes[i].name.indexOf(prefix) === 0) return true;
  return false;
}

// A box of the program's own, which gives way to its content in a copy: a
// box of the quote, the frame that holds them, a part of a long text, a
// find mark.
function orvanaIsOwnBox(node) {
  if (node.nodeType !== 1) return false;
  if (orvanaIsQuoteBox(node) || orvanaHasOwnAttribute(node, 'data-orvana-part-') ||
      node.classList.contains('orvana-find-mark'))
    return true;
  for (var child = node.firstElementChild; child; child = child.nextElementSibling)
    if (orvanaIsQuoteBox(child) && /-root$/.test(child.id)) return true;
  return false;
}

// Whether `node` or an element above it in the body is of the program's.
function orvanaInOwn(node) {
  for (var up = node; up && up !== document.documentElement; up = up.parentNode)
    if (up.nodeType === 1 && (orvanaIsOwnBox(up) || orvanaHasOwnAttribute(up, 'data-orvana-'))) return true;
  return false;
}

// Takes the program's own out of `root` (a copy, or a pasted document's
// body): its boxes give way to their content, its attributes, ids and
// classes and all style sheets go. `quote`: the quote that held the
// program's boxes goes too (a copy made by the engine carried it).
function orvanaCleaned(root, quote) {
  Array.prototype.slice.call(root.querySelectorAll('style, script, link, meta')).forEach(function (e) {
    e.remove();
  });
  var all = Array.prototype.slice.call(root.querySelectorAll('*'));
  // Decided before anything moves: the frame is known by its box.
  var own = all.filter(function (e) {
    return orvanaIsOwnBox(e) || (quote && e.localName === 'blockquote' && e.firstElementChild === e.lastElementChild &&
                                 e.firstElementChild && orvanaIsOwnBox(e.firstElementChild));
  });
  all.forEach(function (e) {
    for (var i = e.attributes.length - 1; i >= 0; --i)
      if (e.attributes[i].name.indexOf('data-orvana-') === 0) e.removeAttribute(e.attributes[i].name);
    if (e.id.indexOf('orvana-') === 0) e.removeAttribute('id');
    Array.prototype.slice.call(e.classList).forEach(function (name) {
      if (name.indexOf('orvana-') === 0) e.classList.remove(name);
    });
    if (e.hasAttribute('class') && !e.classList.length) e.removeAttribute('class');
  });
  own.reverse().forEach(function (e) {
    while (e.firstChild) e.parentNode.insertBefore(e.firstChild, e);
    e.remove();
  });
  return root;
}

// The selection as a copy of its content, or null where the engine's own
// copy carries nothing of the program's.
function orvanaSelectedCopy() {
  var selection = document.getSelection();
  if (!selection || selection.rangeCount === 0 || selection.isCollapsed) return null;
  var box = document.createElement('div'), own = false;
  for (var i = 0; i < selection.rangeCount; ++i) {
    var range = selection.getRangeAt(i);
    own = own || orvanaInOwn(range.commonAncestorContainer);
    // Inside the text's elements (a bold word, a link, a coloured block)
    // as the engine's copy is, up to the body or the quote's box.
    var content = range.cloneContents();
    for (var up = range.commonAncestorContainer; up !== document.body && document.body.contains(up) &&
         !orvanaIsQuoteBox(up); up = up.parentNode) {
      if (up.nodeType !== 1 || orvanaIsOwnBox(up)) continue;
      var wrap = up.cloneNode(false);
      wrap.appendChild(content);
      content = wrap;
    }
    box.appendChild(content);
  }
  if (!own && !box.querySelector('[id^="orvana-"], [class*="orvana-"], style') &&
      !Array.prototype.some.call(box.querySelectorAll('*'), function (e) {
        return orvanaIsOwnBox(e) || orvanaHasOwnAttribute(e, 'data-orvana-');
      }))
    return null;
  return {html: orvanaCleaned(box, false).innerHTML, text: selection.toString()};
}

function orvanaGiveCopy(transfer, copy) {
  transfer.setData('text/html', copy.html);
  transfer.setData('text/plain', copy.text);
}

function orvanaOnCopy(event) {
  var copy = orvanaSelectedCopy();
  if (!copy || !event.clipboardData) return;
  orvanaGiveCopy(event.clipboardData, copy);
  event.preventDefault();
  // The engine cuts nothing of a prevented cut: the selection goes as an
  // edit the person can undo.
  if (event.type === 'cut') document.execCommand('delete');
}

function orvanaOnDragStart(event) {
  var copy = event.dataTransfer && orvanaSelectedCopy();
  if (copy) orvanaGiveCopy(event.dataTransfer, copy);
}

// Inline content: what the engine inserts into the line at the caret.
var orvanaInlineNames = /^(a|abbr|b|bdi|bdo|big|br|cite|code|data|del|dfn|em|font|i|img|ins|kbd|mark|q|s|samp|small|span|strike|strong|sub|sup|time|tt|u|var|wbr)$/;

function orvanaHoldsInlineOnly(element) {
  return Array.prototype.every.call(element.querySelectorAll('*'), function (e) {
    return orvanaInlineNames.test(e.localName);
  });
}

// The plain blocks of `root` (p or div of inline content, at its top) as
// lines: each block's content, in a span of its style where it has one, and
// a line break after it. False where `root` holds any other block (a table,
// a list, a quote), which the engine inserts as it is.
function orvanaAsLines(root) {
  var blocks = [];
  for (var child = root.firstElementChild; child; child = child.nextElementSibling) {
    if (orvanaInlineNames.test(child.localName) && orvanaHoldsInlineOnly(child)) continue;
    if (child.localName !== 'p' && child.localName !== 'div') return false;
    if (!orvanaHoldsInlineOnly(child)) return false;
    blocks.push(child);
  }
  blocks.forEach(function (block) {
    // The line before a block ends where the block starts.
    var before = block.previousSibling;
    while (before && before.nodeType === 3 && !before.nodeValue.trim()) before = before.previousSibling;
    if (before && before.nodeName !== 'BR') block.parentNode.insertBefore(document.createElement('br'), block);
    if (!block.firstChild) {
      block.remove();
      return;
    }
    var line = document.createDocumentFragment(), style = block.getAttribute('style');
    var into = line;
    if (style) {
      into = document.createElement('span');
      into.setAttribute('style', style);
      line.appendChild(into);
    }
    while (block.firstChild) into.appendChild(block.firstChild);
    if (!into.lastChild || into.lastChild.nodeName !== 'BR') line.appendChild(document.createElement('br'));
    block.parentNode.replaceChild(line, block);
  });
  return blocks.length > 0;
}

// Whether `html` ends with the end of a line: a line break or a block.
function orvanaEndsALine(html) {
  var body = html && new DOMParser().parseFromString(html, 'text/html').body;
  var last = body && body.lastChild;
  while (last && last.nodeType !== 1 && !(last.nodeType === 3 && last.nodeValue.trim())) last = last.previousSibling;
  return !!last && last.nodeType === 1 && (last.nodeName === 'BR' || !orvanaInlineNames.test(last.localName));
}

// The HTML a paste inserts, or null where the engine's own paste of it
// joins no lines and brings nothing of the program's.
function orvanaPastedHtml(transfer) {
  var html = transfer && transfer.getData('text/html');
  if (!html) return null;
  var body = new DOMParser().parseFromString(html, 'text/html').body;
  if (!body) return null;
  var before = body.innerHTML;
  orvanaCleaned(body, true);
  body.querySelectorAll('[id]').forEach(function (e) {
    if (document.getElementById(e.id)) e.removeAttribute('id');
  });
  var lines = orvanaAsLines(body);
  return lines || body.innerHTML !== before ? body.innerHTML : null;
}

// Lines pasted inside a quote: more than these are put in at once (typing
// them takes a while), and cannot be undone with the keys.
var orvanaTypedLinesAtMost = 200;

// Whether the selection starts or ends inside a quote of a mail
// (blockquote type="cite").
function orvanaSelectionInQuote(selection) {
  return [selection.anchorNode, selection.focusNode].some(function (node) {
    var element = node && (node.nodeType === 1 ? node : node.parentElement);
    return !!(element && element.closest('blockquote[type="cite" i]'));
  });
}

// The paste's text put in where the selection is, line by line: each line
// typed, a line break where the text ends one.
function orvanaTypeLines(selection, text) {
  var lines = text.replace(/\r\n?/g, '\n').split('\n');
  if (!selection.isCollapsed) document.execCommand('delete');
  if (lines.length <= orvanaTypedLinesAtMost) {
    lines.forEach(function (line, n) {
      if (n > 0) document.execCommand('insertLineBreak');
      if (line) document.execCommand('insertText', false, line);
    });
    return;
  }
  var range = selection.getRangeAt(0), fragment = document.createDocumentFragment();
  lines.forEach(function (line, n) {
    if (n > 0) fragment.appendChild(document.createElement('br'));
    if (line) fragment.appendChild(document.createTextNode(line));
  });
  var last = fragment.lastChild;
  range.insertNode(fragment);
  range.setStartAfter(last);
  range.collapse(true);
  selection.removeAllRanges();
  selection.addRange(range);
}

// The paste's own: see the top of the file.
function orvanaOnPaste(event) {
  if (!document.body || !document.body.isContentEditable || !event.clipboardData) return;
  var selection = document.getSelection();
  if (!selection || selection.rangeCount === 0) return;
  var text = event.clipboardData.getData('text/plain');
  if (text && orvanaSelectionInQuote(selection)) {
    event.preventDefault();
    // Blocks end their last line, though their text may not.
    if (!/\n$/.test(text) && orvanaEndsALine(event.clipboardData.getData('text/html'))) text += '\n';
    orvanaTypeLines(selection, text);
    return;
  }
  var html = orvanaPastedHtml(event.clipboardData);
  if (html === null) return;
  event.preventDefault();
  document.execCommand('insertHTML', false, html);
}

document.addEventListener('copy', orvanaOnCopy, true);
document.addEventListener('cut', orvanaOnCopy, true);
document.addEventListener('dragstart', orvanaOnDragStart, true);
document.addEventListener('paste', orvanaOnPaste, true);
