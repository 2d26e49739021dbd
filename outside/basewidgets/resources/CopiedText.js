// What leaves a page by the clipboard (copy, cut) or a drag is the
// selection as the page shows it, and a paste puts lines in as lines.
//
// A copy gives the content of the selection that shows, inside the text's
// own elements above it (up to the body or a quote's box): nothing of the
// program's own (the boxes of a reply's quote, the parts a long text is laid
// out in, the yellow marks of a search or a find, its attributes, ids and
// classes, style sheets), nothing that does not show (what is not laid out,
// is hidden, placed off the page or cannot be selected), and nothing of the
// text that loads or runs (LoadsOrRuns.js: handlers, script links, ...). Its
// plain text is the text the page shows of it, line by line. The program
// gives it out itself (orvanaCopyOut), with the pictures as data; the
// engine's own copy or drag, should one start, gives it out without the
// pictures of this computer's files.
//
// Inside a quote the engine's paste of anything but plain text first breaks
// the quote open around the caret, so that nothing pasted stands quoted: the
// quote and its boxes, ids and all, stood twice, and the first and last
// pasted lines joined the lines around them. There the paste's text goes in
// as lines, as typing puts them (one undo takes it out), and the quote stays
// one. Elsewhere a paste takes the program's marks and what loads or runs out
// of what it brings (a copy made by an earlier build, or by another
// program), gives no element an id the document already gives one, and puts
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
// search's or a find's mark.
function orvanaIsOwnBox(node) {
  if (node.nodeType !== 1) return false;
  if (orvanaIsQuoteBox(node) || orvanaHasOwnAttribute(node, 'data-orvana-part-') ||
      node.classList.contains('orvana-find-mark') || node.classList.contains('orvana-key'))
    return true;
  for (var child = node.firstElementChild; child; child = child.nextElementSibling)
    if (orvanaIsQuoteBox(child) && /-root$/.test(child.id)) return true;
  return false;
}

// Takes the program's own out of `root` (a copy, or a pasted document's
// body): its boxes give way to their content, its attributes, ids and
// classes and all style sheets go. `quote`: the quote that held the
// program's boxes goes too (a copy made by the engine carried it).
function orvanaCleaned(root, quote) {
  Array.prototype.slice.call(root.querySelectorAll('style, script, link, meta, template')).forEach(function (e) {
    e.remove();
  });
  var all = Array.prototype.slice.call(root.querySelectorAll('*'));
  // Decided before anything moves: the frame is known by its box.
  var own = all.filter(function (e) {
    return orvanaIsOwnBox(e) || e.localName === 'noscript' ||
        (quote && e.localName === 'blockquote' && e.firstElementChild === e.lastElementChild &&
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

// The content of `range` that the page shows, as a copy: a fragment, and
// its plain text as the page's lines (`lines`, an orvanaShownLines).
// Leaves out what is not laid out (display none), what is hidden
// (visibility, no opacity, no size of text), what cannot be selected, and
// what stands wholly off the page (placed or moved there, or pushed out by
// its indent). The program's boxes give way to their content.
function orvanaShownContent(range, lines) {
  var pageLeft = -window.scrollX, pageTop = -window.scrollY;
  function offPage(element, style) {
    // Only a box placed, moved or indented can stand off the page.
    if (style.position === 'static' && style.transform === 'none' && parseFloat(style.textIndent) >= 0 &&
        parseFloat(style.marginLeft) >= 0 && parseFloat(style.marginTop) >= 0)
      return false;
    var r = element.getBoundingClientRect();
    if (r.right <= pageLeft || r.bottom <= pageTop) return true;
    // A box of a pixel or none that hides what overflows it (a text for
    // screen readers only).
    if ((r.width <= 1 || r.height <= 1) && style.overflow !== 'visible') return true;
    return parseFloat(style.textIndent) < 0 && element.textContent &&
        (function () {
          var inner = document.createRange();
          inner.selectNodeContents(element);
          var t = inner.getBoundingClientRect();
          return t.right <= pageLeft || t.bottom <= pageTop;
        })();
  }
  // The child of `parent` that holds `node` (or is it), or null.
  function childHolding(parent, node) {
    for (; node && node !== parent; node = node.parentNode)
      if (node.parentNode === parent) return node;
    return null;
  }
  // Calls visit(child, whole) for each child of `parent` that meets the
  // range, in order; `whole`: the range holds all of it. The children are
  // walked once against the range's two ends (a position asked of the range
  // counts the siblings before a child: a long text's body has thousands).
  function childrenMeeting(parent, whole, visit) {
    var child, index = 0;
    if (whole) {
      for (child = parent.firstChild; child; child = child.nextSibling) visit(child, true);
      return;
    }
    var startAt = range.startContainer === parent ? range.startOffset : -1;
    var endAt = range.endContainer === parent ? range.endOffset : -1;
    var startChild = startAt < 0 ? childHolding(parent, range.startContainer) : null;
    var endChild = endAt < 0 ? childHolding(parent, range.endContainer) : null;
    // Whether the range starts before the parent (or at a child of it).
    var started = startAt < 0 && !startChild;
    for (child = parent.firstChild; child; child = child.nextSibling, ++index) {
      if (index === startAt) started = true;
      if (index === endAt) return;
      if (child === startChild) {
        started = true;
        visit(child, false);
        if (child === endChild) return;
        continue;
      }
      if (child === endChild) {
        visit(child, false);
        return;
      }
      if (started) visit(child, true);
    }
  }
  function blockLike(display) {
    return /^(block|list-item|table|flex|grid|flow-root|table-caption|table-row|table-row-group|table-header-group|table-footer-group)$/.test(display);
  }
  // The copy of `node` (which meets the range): a node, a fragment, or
  // null. `whole`: the range holds all of it. `unselectable`: an element
  // above cannot be selected.
  // `outer`: the computed style of the node's parent.
  function copy(node, whole, unselectable, depth, outer) {
    if (node.nodeType === 3) {
      var from = 0, to = node.data.length;
      if (!whole && node === range.startContainer) from = range.startOffset;
      if (!whole && node === range.endContainer) to = range.endOffset;
      if (!outer || unselectable || outer.visibility !== 'visible' || parseFloat(outer.fontSize) === 0 || from >= to)
        return null;
      var data = node.data.slice(from, to);
      lines.text(data, outer.whiteSpace);
      return document.createTextNode(data);
    }
    if (node.nodeType !== 1) return null;
    var element = node, name = element.localName;
    if (/^(script|style|template|head|title|meta|link|noembed|noframes)$/.test(name)) return null;
    // A line break of a shown line shows (and there are many).
    if (name === 'br') {
      if (unselectable) return null;
      lines.br();
      return element.cloneNode(false);
    }
    var style = getComputedStyle(element);
    if (style.display === 'none' || parseFloat(style.opacity) === 0 || offPage(element, style)) return null;
    var select = style.userSelect || style.webkitUserSelect;
    unselectable = select === 'none' || (unselectable && !/^(text|all|contain)$/.test(select));
    var own = orvanaIsOwnBox(element) || name === 'body' || name === 'html', block = blockLike(style.display);
    var out = own ? document.createDocumentFragment() : element.cloneNode(false);
    if (block) lines.block(name === 'p' ? 2 : 1);
    if (style.display === 'table-cell') lines.cell();
    if (depth > 2000) {
      if (!unselectable) lines.text(element.textContent, style.whiteSpace);
      out.textContent = element.textContent;
      return out;
    }
    childrenMeeting(element, whole, function (child, inside) {
      var made = copy(child, inside, unselectable, depth + 1, style);
      if (made) out.appendChild(made);
    });
    if (block) lines.block(name === 'p' ? 2 : 1);
    if (style.display === 'table-row') lines.row();
    return out;
  }
  var top = range.commonAncestorContainer;
  var above = top.nodeType === 1 ? top : top.parentElement;
  var unselectable = false;
  for (var up = above; up; up = up.parentElement) {
    var s = getComputedStyle(up), select = s.userSelect || s.webkitUserSelect;
    if (select === 'none') { unselectable = true; break; }
    if (/^(text|all|contain)$/.test(select)) break;
  }
  var outer = above ? getComputedStyle(above) : null;
  if (top.nodeType === 3) return copy(top, false, unselectable, 0, outer);
  var fragment = document.createDocumentFragment();
  childrenMeeting(top, false, function (child) {
    var made = copy(child, false, unselectable, 0, outer);
    if (made) fragment.appendChild(made);
  });
  return fragment;
}

// The plain text of a copy as the page's lines: white space collapsed where
// the page collapses it, a block on lines of its own (a paragraph a blank
// line apart), a line break where a <br> stands, cells of a row a tab apart.
function orvanaShownLines() {
  // The text so far is `pieces` and then `blanks`, the spaces it ends with
  // (a line's end takes them away); `ended` counts the line breaks that end
  // `pieces`. Each piece is looked at once: a selection of a long text has
  // tens of thousands of lines.
  var pieces = [], blanks = '', ended = 0, any = false, breaks = 0, space = false, cellsInRow = 0;
  // A line ended by a line break already ends for a block too.
  function put(s) {
    if (breaks && any) {
      blanks = '';
      if (breaks > ended) {
        pieces.push('\n'.repeat(breaks - ended));
        ended = breaks;
      }
    }
    breaks = 0;
    s = blanks + s;
    var end = s.length;
    while (end > 0 && s.charCodeAt(end - 1) === 32) --end;
    blanks = s.slice(end);
    any = true;
    if (!end) return;
    var body = s.slice(0, end), newlines = 0;
    while (newlines < end && body.charCodeAt(end - 1 - newlines) === 10) ++newlines;
    ended = newlines === end ? ended + newlines : newlines;
    pieces.push(body);
  }
  return {
    text: function (data, whiteSpace) {
      if (/^(pre|pre-wrap|break-spaces)$/.test(whiteSpace)) {
        if (data) put(data);
        space = false;
        return;
      }
      data = whiteSpace === 'pre-line' ? data.replace(/[ \t\f\r]*\n[ \t\f\r]*/g, '\n').replace(/[ \t\f\r]+/g, ' ')
                                       : data.replace(/[ \t\n\f\r]+/g, ' ');
      var atLineStart = !any || (!blanks && ended > 0) || breaks > 0;
      if ((space || atLineStart) && data[0] === ' ') data = data.slice(1);
      if (!data) return;
      put(data);
      space = data[data.length - 1] === ' ';
    },
    br: function () { put('\n'); space = false; },
    block: function (count) { breaks = Math.max(breaks, count); space = false; },
    cell: function () { if (cellsInRow++) { put('\t'); space = false; } },
    row: function () { cellsInRow = 0; breaks = Math.max(breaks, 1); space = false; },
    result: function () { return pieces.join(''); },
  };
}

// The selection as a copy, or null where nothing is selected: {html, text,
// pictures, token}. `files`: what becomes of the pictures of this
// computer's files, 'drop' or 'mark' (each image's source becomes `token`
// and its number in `pictures`, which lists the sources: the program gives
// them out as data).
function orvanaSelectedCopy(files) {
  var selection = document.getSelection();
  if (!selection || selection.rangeCount === 0 || selection.isCollapsed) return null;
  var box = document.createElement('div'), lines = orvanaShownLines();
  for (var i = 0; i < selection.rangeCount; ++i) {
    var range = selection.getRangeAt(i);
    var content = orvanaShownContent(range, lines);
    if (!content) continue;
    // Inside the text's elements (a bold word, a link, a coloured block)
    // as the engine's copy is, up to the body or the quote's box.
    for (var up = range.commonAncestorContainer; up !== document.body && document.body.contains(up) &&
         !orvanaIsQuoteBox(up); up = up.parentNode) {
      if (up.nodeType !== 1 || orvanaIsOwnBox(up)) continue;
      var wrap = up.cloneNode(false);
      wrap.appendChild(content);
      content = wrap;
    }
    box.appendChild(content);
  }
  orvanaCleaned(box, false);
  var pictures = [], token = 'orvana-picture-' + Math.random().toString(16).slice(2) + '-';
  orvanaTakeOutWhatLoadsOrRuns(box, files === 'mark' ? pictures : 'drop', token);
  return {html: box.innerHTML, text: lines.result(), pictures: pictures, token: token};
}

// The program's copy of the selection (a key, a menu): the copy, with the
// sources of its pictures marked for the program to give them as data; a
// cut (`cut`) then takes the selection out of an editable text as an edit
// the person can undo. Null where nothing is selected.
function orvanaCopyOut(cut) {
  var copy = orvanaSelectedCopy('mark');
  if (copy && cut && document.body && document.body.isContentEditable) document.execCommand('delete');
  return copy;
}

function orvanaGiveCopy(transfer, copy) {
  transfer.setData('text/html', copy.html);
  transfer.setData('text/plain', copy.text);
}

function orvanaOnCopy(event) {
  var copy = orvanaSelectedCopy('drop');
  if (!copy || !event.clipboardData) return;
  orvanaGiveCopy(event.clipboardData, copy);
  event.preventDefault();
  // The engine cuts nothing of a prevented cut: the selection goes as an
  // edit the person can undo.
  if (event.type === 'cut') document.execCommand('delete');
}

function orvanaOnDragStart(event) {
  var copy = event.dataTransfer && orvanaSelectedCopy('drop');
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
  orvanaTakeOutWhatLoadsOrRuns(body, 'keep');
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
