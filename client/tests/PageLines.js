// The tests' and the benches' own page functions: where a line of the text
// stands, what the page selects and how large it is, what the parts are
// doing. Added to a view's page before its mail loads
// (samemail::addTestScripts, the large body bench).

// The height of the screen the page is scrolled in. A plain-text mail's
// page is in quirks mode, where the root's clientHeight is the whole text's
// height: the scrolling element's is the screen's (as the parts' observer
// reads it).
function orvanaTestScreenHeight() {
  return (document.scrollingElement || document.documentElement).clientHeight;
}

// Where the first text that holds `mark` is drawn in the view:
// [left, top, right, bottom], [] when it is not drawn.
function orvanaTestLineBox(mark) {
  var walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT, null), node;
  while ((node = walker.nextNode())) {
    var at = node.nodeValue.indexOf(mark);
    if (at < 0) continue;
    var range = document.createRange();
    range.setStart(node, at);
    range.setEnd(node, at + mark.length);
    var box = range.getBoundingClientRect();
    return box.height > 0 ? [box.left, box.top, box.right, box.bottom] : [];
  }
  return [];
}

// The mark of the line drawn at `y` of the view ("" for none): "log line N:",
// "line N:" or "entry N:".
function orvanaTestLineAt(y) {
  var range = document.caretRangeFromPoint(40, y);
  if (!range) return '';
  var node = range.startContainer;
  var text = node.nodeType === 3 ? node.nodeValue : node.textContent;
  var found = /(log line|line|entry) \d+:/.exec(text);
  return found ? found[0] : '';
}

// The line a range starts in: [top, bottom] in the view. A collapsed range
// at a line's end has no box of its own: the letter before it does.
function orvanaTestLineOfRange(range) {
  var box = range.getBoundingClientRect();
  if (!box.height && range.startContainer.nodeType === 3 && range.startOffset > 0) {
    range.setStart(range.startContainer, range.startOffset - 1);
    box = range.getBoundingClientRect();
  }
  return [box.top, box.bottom];
}

// The caret's line: [top, bottom] in the view; [] without a selection.
function orvanaTestCaretBox() {
  var selection = getSelection();
  return selection.rangeCount ? orvanaTestLineOfRange(selection.getRangeAt(0).cloneRange()) : [];
}

// The line of the selection's focus (where a click or a Shift+click put
// it): [top, bottom] in the view; [] without a selection.
function orvanaTestFocusBox() {
  var selection = getSelection();
  if (!selection.rangeCount) return [];
  var range = document.createRange();
  range.setStart(selection.focusNode, selection.focusOffset);
  return orvanaTestLineOfRange(range);
}

// Whether the selection ends in a text that holds `mark`.
function orvanaTestSelectionEndsIn(mark) {
  var node = getSelection().focusNode;
  return !!node && (node.nodeValue || '').indexOf(mark) >= 0;
}

// The page scrolled to `y`, -1 to its end.
function orvanaTestScrollTo(y) {
  window.scrollTo(0, y < 0 ? document.documentElement.scrollHeight : y);
  return window.scrollY;
}

// The page scrolled so that the first text that holds `mark` stands at `y`
// of the screen, as far as it is laid out (in a part far from the screen,
// where its part stands); the scroll position, -1 when no text holds it.
function orvanaTestScrollLineTo(mark, y) {
  var walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT, null), node;
  while ((node = walker.nextNode())) {
    if (node.nodeValue.indexOf(mark) < 0) continue;
    var range = document.createRange();
    range.selectNodeContents(node);
    var box = range.getBoundingClientRect();
    if (!box.height) {
      for (var up = node.parentNode; up && !up.orvanaPart; up = up.parentNode) {}
      if (up) box = up.getBoundingClientRect();
    }
    window.scrollBy(0, box.top - y);
    return window.scrollY;
  }
  return -1;
}

// The page's scroll width and height.
function orvanaTestPageSize() {
  return [document.documentElement.scrollWidth, document.documentElement.scrollHeight];
}

// How many elements each selector selects, "selector: count" a line each.
function orvanaTestSelected(selectors) {
  return selectors.map(function (s) { return s + ': ' + document.querySelectorAll(s).length; }).join('\n');
}

// What a failure should say of the parts: how many, those laid out, those
// wider than their box, those near the screen, and the start of the body.
function orvanaTestDescribeParts() {
  var s = window.orvanaParts, out = [];
  if (s) {
    out.push(s.list.length + ' parts, laid out ' + s.list.filter(function (p) { return p.shown; }).length +
             ', pinned ' + s.list.filter(function (p) { return p.pinned; }).length);
    out.push('scrolled to ' + window.scrollY + ' of ' + document.documentElement.scrollHeight + ', settled ' +
             s.settled);
    s.list.forEach(function (p, i) {
      var r = p.box.getBoundingClientRect();
      if (p.box.scrollWidth > p.box.clientWidth + 1)
        out.push('part ' + i + ' wide ' + p.box.scrollWidth + ' in ' + p.box.clientWidth);
      if (window.orvanaTestAllParts || (r.bottom > -200 && r.top < window.innerHeight + 200))
        out.push('part ' + i + ' at ' + r.top + '..' + r.bottom + (p.shown ? ' shown' : ' skipped') +
                 (p.near ? ' near' : '') + (p.pinned ? ' pinned' : '') + ' h ' + p.h);
    });
  }
  var wide = Array.prototype.filter.call(document.querySelectorAll('body *'), function (e) {
    return e.getBoundingClientRect().right > document.documentElement.clientWidth + 1;
  }).slice(0, 3).map(function (e) { return e.nodeName + ' ' + e.getBoundingClientRect().right; });
  out.push('beyond the page: ' + wide.join(', '));
  out.push('the view ' + window.innerWidth + 'x' + window.innerHeight + ', the page ' +
           document.documentElement.clientWidth + ' wide, its classes "' + document.documentElement.className + '"');
  out.push(document.body ? document.body.outerHTML.slice(0, 300) : 'no body');
  return out.join('\n');
}
