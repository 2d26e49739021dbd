// A long text laid out part by part, and yet the same document.
//
// orvanaLayOutInParts runs on a large text still held out of sight, before its
// first layout. It puts a long container's children (the lines of a
// plain-text mail joined by <br>, a body of paragraphs) into runs, cut where
// a line ends, and gives each run a box of its own, a part. A part far from
// the screen is skipped by the engine (content-visibility: auto) and stands
// for its height; a part near the screen is a plain block that contains
// nothing of its own (content-visibility: visible): margins collapse
// through its edges, floats reach over them, wide lines widen the page, as
// laid out whole. So the first screen costs about one screen's layout
// whatever the text's size, and what is drawn is what the whole text draws.
//
// The parts stand as divisions among the container's children (the editing
// engine needs its blocks in the document), marked by the attribute `mark`
// (no text can know it) so that the program's readers of the document and
// what is kept and sent take them out again (textpartsundone.js). No style
// rule of the page may see them (a `div`, `>`, `+`, `:nth-child` would
// select otherwise): a text whose page carries a rule that could is laid
// out whole (textpartsrules.js); rules that cannot (`p { margin: 0 }`,
// `.note b`) keep the parts. The program's own sheets (a style element
// marked data-orvana-own) select no element and do not count.
// A text whose style counts (CSS counters) is laid out whole: a skipped
// part keeps its counts to itself. A container is cut only where the runs'
// boxes change nothing of its layout: a block container of horizontal text
// in one column, without a first-line indent. A sticky child of the
// container stays its child, between the parts: it sticks within the
// container's box, as laid out whole.
//
// Heights: a part's height is estimated from its lines until it has been
// laid out; orvanaPartsSettle, called by the program after the first screen
// until it answers 0, lays each part out once, a few at a time, and keeps
// its measured height (and the margins its edges let through), so that the
// page then has the height, the scroll range and the width of the text laid
// out whole. A part that cannot stand for itself so (its content reaches
// over its box, is wider than the page, holds a positioned element) stays
// laid out. Whatever changes a part's height keeps what is on the screen in
// place (keepInPlace). orvanaPartsWhole lays every part out (before a
// print); orvanaPartsText answers the text as laid out whole.

function orvanaLayOutInParts(mark) {
  var body = document.body;
  if (!body || !('contentVisibility' in body.style) || window.orvanaParts) return 0;
  var RUN = 200;          // children of a part, about
  var LINE = 20;          // estimated height of a line, px
  var editable = body.contentEditable === 'true' || document.designMode === 'on';
  var containers = orvanaPartsRules.containers;
  var blocks = {P: 1, DIV: 1, PRE: 1, TABLE: 1, UL: 1, OL: 1, DL: 1, BLOCKQUOTE: 1, HR: 1, H1: 1, H2: 1, H3: 1,
                H4: 1, H5: 1, H6: 1, SECTION: 1, ARTICLE: 1, CENTER: 1, FORM: 1, ADDRESS: 1};
  var sheets = styleRules();
  if (sheets.counts || sheets.sees) return 0;
  var state = {mark: mark, list: [], settled: false, calibrated: false};
  window.orvanaParts = state;

  // Whether a style rule of the page sees the parts, whether any counts,
  // and the elements that rules or their own style take out of the flow.
  function styleRules() {
    var out = {sees: false, counts: false, positioned: []};
    function counts(style) {
      return ['counterIncrement', 'counterReset', 'counterSet'].some(function (name) {
        return style[name] && style[name] !== 'none';
      });
    }
    function positioned(style) {
      return /^(absolute|fixed|sticky)$/.test(style.position || '');
    }
    function visitRules(rules) {
      for (var i = 0; i < rules.length; ++i) {
        var rule = rules[i];
        if (orvanaPartsRules.sees(rule)) out.sees = true;
        if (rule.cssRules) visitRules(rule.cssRules);
        if (!rule.style) continue;
        if (counts(rule.style)) out.counts = true;
        if (positioned(rule.style) && rule.selectorText) {
          try {
            document.querySelectorAll(rule.selectorText).forEach(function (e) { out.positioned.push(e); });
          } catch (e) {}
        }
      }
    }
    for (var s = 0; s < document.styleSheets.length; ++s) {
      var owner = document.styleSheets[s].ownerNode;
      if (owner && owner.hasAttribute && owner.hasAttribute('data-orvana-own')) continue;
      try {
        visitRules(document.styleSheets[s].cssRules);
      } catch (e) {
        out.sees = true;  // a sheet whose rules cannot be read
      }
    }
    // Only the elements whose own style may say so are read (a text of many
    // thousand styled paragraphs).
    document.querySelectorAll('[style*="counter" i]').forEach(function (e) {
      if (counts(e.style)) out.counts = true;
    });
    document.querySelectorAll('[style*="position" i]').forEach(function (e) {
      if (positioned(e.style)) out.positioned.push(e);
    });
    return out;
  }

  function endsALine(node) {
    if (node.nodeType !== 1 || (node.nodeName !== 'BR' && blocks[node.nodeName] !== 1)) return false;
    var display = getComputedStyle(node).display;
    if (node.nodeName === 'BR') return display !== 'none';
    return display !== 'none' && display !== 'contents' && display.indexOf('inline') !== 0 &&
           display !== 'ruby' && display !== 'table-cell' && display !== 'table-row';
  }
  // The estimated height of a part's lines: a block of text alone is a
  // line, a <br> ends one, and each <br> in a block with elements does.
  // Counted by the engine's own search, as the runs are moved by ranges:
  // a text of 100,000 nodes is never walked node by node in a script.
  var lineEnds = (function () {
    var block = ':scope > :-webkit-any(' + Object.keys(blocks).join(', ').toLowerCase() + ')';
    return ':scope > br, ' + block + ', ' + block + ' br';
  })();
  function height(part) {
    return Math.max(1, part.querySelectorAll(lineEnds).length) * LINE;
  }
  function cuttable(box) {
    var style = getComputedStyle(box);
    return /^(block|flow-root|list-item)$/.test(style.display) && parseFloat(style.textIndent) === 0 &&
           style.columnCount === 'auto' && style.columnWidth === 'auto' && style.writingMode === 'horizontal-tb';
  }
  // A sticky element sticks within its parent's box: one among a long
  // container's children stays a child of the container, between the parts
  // (a part would hold it in to its own height, and it would scroll away
  // with it). A block starts a line of its own, so the parts beside it cut
  // nothing of a line; a container with an inline sticky child is not cut.
  var sticky = new Set(sheets.positioned.filter(function (e) {
    return getComputedStyle(e).position === 'sticky';
  }));
  function keepsStickyInline(box) {
    for (var child = box.firstElementChild; child; child = child.nextElementSibling)
      if (sticky.has(child) && !/^(block|flow-root|list-item|table|flex|grid|none)$/.test(getComputedStyle(child).display))
        return true;
    return false;
  }
  // The container's children in runs, each moved into its part by a range.
  // Where the runs end is read first, from the tree as it stands: a style
  // read after a move makes the engine style the moved nodes then, part by
  // part, where it styles them once after the last move.
  function cut(box) {
    var nodes = box.childNodes, count = nodes.length, range = document.createRange(), runs = [];
    for (var start = 0; start < count;) {
      if (sticky.size && sticky.has(nodes[start])) {
        ++start;
        continue;
      }
      var end = Math.min(start + RUN, count);
      if (sticky.size) {
        for (var i = start + 1; i < end; ++i)
          if (sticky.has(nodes[i])) end = i;
      }
      while (end < count && !endsALine(nodes[end - 1]) && !(sticky.size && sticky.has(nodes[end]))) ++end;
      runs.push([nodes[start], nodes[end - 1]]);
      start = end;
    }
    runs.forEach(function (run) {
      var part = {box: document.createElement('div'), host: box, h: 0, estimate: 0, mt: 0, mb: 0, w: -1,
                  shown: false, pinned: false, near: false, measured: false};
      part.box.orvanaPart = part;
      part.box.setAttribute(mark, '');
      var next = run[1].nextSibling;
      range.setStartBefore(run[0]);
      range.setEndAfter(run[1]);
      part.box.appendChild(range.extractContents());
      box.insertBefore(part.box, next);
      part.h = part.estimate = height(part.box);
      state.list.push(part);
    });
  }
  function visit(box, depth) {
    if (box.childNodes.length > 2 * RUN) {
      if (cuttable(box) && !keepsStickyInline(box)) cut(box);
      return;
    }
    if (depth > 6) return;
    for (var child = box.firstElementChild; child; child = child.nextElementSibling)
      if (containers[child.nodeName] === 1 && child.childNodes.length > 0 && (child.firstElementChild ||
          child.childNodes.length > 2 * RUN))
        visit(child, depth + 1);
  }
  visit(body, 0);
  var list = state.list;
  if (list.length === 0) {
    delete window.orvanaParts;
    return 0;
  }
  list.forEach(orvanaPartSkip);
  // The first screen and the end are laid out from the start; so is each
  // part that holds an element taken out of the flow (a skipped part would
  // hold it too, and draw it nowhere).
  orvanaPartPin(list[0]);
  orvanaPartPin(list[list.length - 1]);
  sheets.positioned.forEach(function (e) {
    var part = orvanaPartOf(e);
    if (part) orvanaPartPin(part);
  });
  // A part near the screen is laid out as a plain block; one that leaves
  // it is measured and skipped again.
  state.observer = new IntersectionObserver(function (entries) {
    orvanaKeepInPlace(function () {
      entries.forEach(function (entry) { entry.target.orvanaPart.near = entry.isIntersecting; });
      entries.forEach(function (entry) {
        var part = entry.target.orvanaPart;
        if (part.near && !part.shown) orvanaPartShow(part);
      });
      entries.forEach(function (entry) {
        var part = entry.target.orvanaPart;
        if (!part.near && part.shown && !part.pinned) {
          orvanaPartMeasure(part);
          orvanaPartHide(part);
        }
      });
    });
  }, {rootMargin: '100% 0px'});
  list.forEach(function (part) { state.observer.observe(part.box); });
  orvanaLayOutSelected();
  if (editable) orvanaLayOutWhereEdited();
  return list.length;
}

// The part that holds `node`, null for none.
function orvanaPartOf(node) {
  var state = window.orvanaParts;
  if (!state || !node) return null;
  var element = node.nodeType === 1 ? node : node.parentElement;
  var box = element && element.closest ? element.closest('[' + state.mark + ']') : null;
  return box && box.orvanaPart ? box.orvanaPart : null;
}

function orvanaPartShow(part) {
  part.box.style.cssText = 'display: block; content-visibility: visible; overflow-anchor: none';
  part.shown = true;
}

function orvanaPartSkip(part) {
  part.box.style.cssText = 'display: block; content-visibility: auto; overflow-anchor: none;' +
      ' contain-intrinsic-size: 1px ' + part.h + 'px; margin: ' + part.mt + 'px 0 ' + part.mb + 'px';
  part.shown = false;
}

// Laid out from now on.
function orvanaPartPin(part) {
  if (!part) return;
  part.pinned = true;
  if (!part.shown) orvanaPartShow(part);
}

// The collapsed margin a part's edge lets through (`top`, else its bottom):
// that of its first (last) child in the flow, and of that child's own first
// (last) child where nothing parts them.
function orvanaEdgeMargin(nodes, top) {
  var margin = 0;
  function collapse(a, b) { return Math.max(a, b, 0) + Math.min(a, b, 0); }
  for (var depth = 0; depth < 4 && nodes && nodes.length; ++depth) {
    var node = null;
    for (var i = 0; i < nodes.length; ++i) {
      var n = nodes[top ? i : nodes.length - 1 - i];
      if (n.nodeType === 3 && !/^[ \t\n\r\f]*$/.test(n.nodeValue)) return margin;
      if (n.nodeType !== 1) continue;
      var s = getComputedStyle(n);
      if (s.display === 'none' || s.position === 'absolute' || s.position === 'fixed' || s.cssFloat !== 'none')
        continue;
      node = n;
      break;
    }
    if (!node) return margin;
    var style = getComputedStyle(node);
    if (style.display.indexOf('inline') === 0) return margin;
    margin = collapse(margin, parseFloat(top ? style.marginTop : style.marginBottom) || 0);
    if (style.display !== 'block' || style.overflow !== 'visible' ||
        parseFloat(top ? style.borderTopWidth : style.borderBottomWidth) ||
        parseFloat(top ? style.paddingTop : style.paddingBottom))
      return margin;
    nodes = node.childNodes;
  }
  return margin;
}

// Reads a part laid out as a plain block: its height, the margins its edges
// let through, and whether it can stand for itself when skipped.
function orvanaPartMeasure(part) {
  var box = part.box;
  part.h = box.getBoundingClientRect().height;
  // The width of the box it stands in, not its own: a part skipped beside a
  // float that reaches down from the part before it is a box of its own that
  // gives way to the float, narrower than the part laid out, and would seem
  // to have met another width each time it is skipped again.
  part.w = part.host.clientWidth;
  var nodes = box.childNodes;
  part.mt = orvanaEdgeMargin(nodes, true);
  part.mb = orvanaEdgeMargin(nodes, false);
  part.measured = true;
  if (box.scrollWidth > box.clientWidth + 1 || box.scrollHeight > box.clientHeight + 1) part.pinned = true;
  if (!part.pinned && orvanaFloatsReachBelow(box)) {
    // The lines of the next part give way to these floats: it is measured
    // again beside them (laid out alone it would have been shorter).
    part.pinned = true;
    var list = window.orvanaParts.list, next = list[list.indexOf(part) + 1];
    if (next && !next.pinned) next.measured = false;
  }
}

// Whether a float of `box` reaches below its bottom edge (the engine counts
// no float in a block's scroll height). With no style sheet on the page a
// float comes from an element's own style or from its align attribute.
function orvanaFloatsReachBelow(box) {
  var bottom = box.getBoundingClientRect().bottom + 0.5;
  var floats = box.querySelectorAll('[style*="float" i], [align]');
  for (var i = floats.length - 1; i >= 0; --i) {
    if (getComputedStyle(floats[i]).cssFloat !== 'none' && floats[i].getBoundingClientRect().bottom > bottom)
      return true;
  }
  return false;
}

// Skips a part laid out, keeping it laid out where it does not take the
// place it took laid out.
function orvanaPartHide(part) {
  if (part.pinned || part.selected) return;
  var next = part.box.nextElementSibling;
  function where() {
    return [part.box.getBoundingClientRect().top, next ? next.getBoundingClientRect().top : 0,
            document.documentElement.scrollHeight];
  }
  var before = where();
  orvanaPartSkip(part);
  var after = where();
  for (var i = 0; i < 3; ++i) {
    if (Math.abs(before[i] - after[i]) > 0.5) {
      orvanaPartPin(part);
      return;
    }
  }
}

// Runs `change` (which may change the height of parts) so that what is on
// the screen stays where it is: the part at the screen's top edge (else
// the first below it) keeps its place.
function orvanaKeepInPlace(change) {
  var list = window.orvanaParts ? window.orvanaParts.list : [];
  var low = 0, high = list.length - 1;
  while (low < high) {
    var middle = (low + high) >> 1;
    if (list[middle].box.getBoundingClientRect().bottom > 0) high = middle; else low = middle + 1;
  }
  var anchor = list[low];
  var top = anchor ? anchor.box.getBoundingClientRect().top : 0;
  change();
  if (!anchor) return;
  var moved = anchor.box.getBoundingClientRect().top - top;
  if (Math.abs(moved) >= 0.5) window.scrollBy(0, moved);
}

// Lays out up to `budget` ms worth of parts not measured yet (the last
// first, then from the top), each skipped again when it is not near the
// screen. Answers how many are left; 0 once the page stands as laid out
// whole.
function orvanaPartsSettle(budget) {
  var state = window.orvanaParts;
  if (!state) return 0;
  var list = state.list, start = performance.now();
  function due(part) { return !part.pinned && (!part.measured || part.w !== part.host.clientWidth); }
  orvanaKeepInPlace(function () {
    if (!state.calibrated) {
      // The parts laid out for the first screen tell the estimate's error.
      state.calibrated = true;
      var measured = 0, estimated = 0;
      list.forEach(function (part) {
        if (!part.shown) return;
        orvanaPartMeasure(part);
        measured += part.h;
        estimated += part.estimate;
      });
      var ratio = estimated > 0 ? measured / estimated : 1;
      if (ratio > 0.2 && ratio < 5 && Math.abs(ratio - 1) > 0.02)
        list.forEach(function (part) {
          if (!part.measured) {
            part.h = Math.round(part.estimate * ratio);
            if (!part.shown) orvanaPartSkip(part);
          }
        });
    }
    var order = [list.length - 1, list.length - 2];
    for (var i = 0; i < list.length - 2; ++i) order.push(i);
    for (var k = 0; k < order.length && performance.now() - start < budget; ++k) {
      var part = list[order[k]];
      if (!part || !due(part)) continue;
      if (part.shown) {
        orvanaPartMeasure(part);
        continue;
      }
      orvanaPartShow(part);
      orvanaPartMeasure(part);
      if (!part.near) orvanaPartHide(part);
    }
  });
  var left = list.filter(due).length;
  state.settled = left === 0;
  return left;
}

// Whether every part on the screen or near it is laid out as a plain block
// (what the screen shows then is what the text laid out whole shows).
function orvanaPartsInView() {
  var state = window.orvanaParts;
  if (!state) return true;
  // The screen as the observer sees it: without the page's scroll bars.
  var height = (document.scrollingElement || document.documentElement).clientHeight;
  return state.list.every(function (part) {
    var box = part.box.getBoundingClientRect();
    return part.shown || box.bottom < -height || box.top > 2 * height;
  });
}

// Every part laid out (before a print: the printed page is laid out anew,
// and a skipped part would print blank).
function orvanaPartsWhole() {
  var state = window.orvanaParts;
  if (!state) return 0;
  orvanaKeepInPlace(function () { state.list.forEach(orvanaPartPin); });
  return state.list.length;
}

// The text as laid out whole reads: innerText reads only what is laid out,
// and a part's edge would read as a block's. For the reading no part has a
// box (display: contents): the text is laid out as it came; then the parts
// are as they were, those far from the screen skipped again.
function orvanaPartsText() {
  var state = window.orvanaParts;
  var body = document.body;
  if (!state) return body ? body.innerText : '';
  var text = '';
  orvanaKeepInPlace(function () {
    state.list.forEach(function (part) { part.box.style.display = 'contents'; });
    text = body ? body.innerText : '';
    state.list.forEach(function (part) {
      if (part.shown) orvanaPartShow(part); else orvanaPartSkip(part);
    });
  });
  return text;
}

// The engine lays out every part the selection reaches into, however far
// from the screen (so that it can be copied and drawn selected), but as it
// lays out a part skipped by `content-visibility: auto`: a box of its own
// that keeps its first and last child's margins inside, each part crossed
// taller by them, and all below moved. So the parts from the selection's
// start to its end are laid out here as plain blocks while it holds them,
// what is on the screen kept in place, and skipped again once it has left
// them, far from the screen. A Shift+click is met before the engine
// extends the selection (mousedown), the rest as the selection changes.
function orvanaLayOutSelected() {
  var state = window.orvanaParts;
  state.selectedFirst = 0;
  state.selectedLast = -1;
  // The parts from the one that holds or follows (a, offsetA) to the one
  // that holds or precedes (b, offsetB), as [first, last].
  function between(a, offsetA, b, offsetB) {
    var list = state.list, range = document.createRange();
    try {
      range.setStart(a, offsetA);
      range.setEnd(b, offsetB);
    } catch (e) {
      return [0, -1];
    }
    if (range.collapsed) {  // b stands before a
      range.setStart(b, offsetB);
      range.setEnd(a, offsetA);
    }
    // The first part that does not end before the range, and the last that
    // does not start after it.
    var low = 0, high = list.length;
    while (low < high) {
      var middle = (low + high) >> 1, box = list[middle].box;
      if (range.comparePoint(box, box.childNodes.length) < 0) low = middle + 1; else high = middle;
    }
    var first = low;
    low = first;
    high = list.length;
    while (low < high) {
      var m = (low + high) >> 1;
      if (range.comparePoint(list[m].box, 0) > 0) high = m; else low = m + 1;
    }
    return [first, low - 1];
  }
  function hold(span) {
    var list = state.list;
    if (span[0] === state.selectedFirst && span[1] === state.selectedLast) return;
    var left = [];
    for (var i = state.selectedFirst; i <= state.selectedLast; ++i)
      if (i < span[0] || i > span[1]) left.push(list[i]);
    state.selectedFirst = span[0];
    state.selectedLast = span[1];
    orvanaKeepInPlace(function () {
      for (var k = span[0]; k <= span[1]; ++k) {
        list[k].selected = true;
        if (!list[k].shown) orvanaPartShow(list[k]);
      }
      left.forEach(function (part) {
        part.selected = false;
        if (part.shown && !part.near && !part.pinned) {
          orvanaPartMeasure(part);
          orvanaPartHide(part);
        }
      });
    });
  }
  function changed() {
    if (window.orvanaParts !== state) return;
    var selection = document.getSelection();
    // A caret selects nothing (the editor lays out where it stands).
    if (!selection || selection.rangeCount === 0 || !selection.anchorNode || selection.isCollapsed) {
      hold([0, -1]);
      return;
    }
    hold(between(selection.anchorNode, selection.anchorOffset, selection.focusNode, selection.focusOffset));
  }
  function pressed(event) {
    if (window.orvanaParts !== state || !event.shiftKey || event.button !== 0) return;
    var selection = document.getSelection();
    var to = document.caretRangeFromPoint(event.clientX, event.clientY);
    if (!selection || selection.rangeCount === 0 || !selection.anchorNode || !to) return;
    var span = between(selection.anchorNode, selection.anchorOffset, to.startContainer, to.startOffset);
    // With those the selection holds until it changes.
    if (state.selectedFirst <= state.selectedLast)
      span = [Math.min(span[0], state.selectedFirst), Math.max(span[1], state.selectedLast)];
    hold(span);
  }
  document.addEventListener('selectionchange', changed, true);
  document.addEventListener('mousedown', pressed, true);
}

// In an editor: the editing engine's commands and the page's caret moves act
// on the layout, and a part not laid out is to them one block without lines
// (Backspace at a line's start would take the whole part before it, Enter
// would split the line around a box with no lines). So the part that holds
// either end of the selection, and the parts beside it, are laid out before
// a key or an edit acts on them, and stay laid out.
function orvanaLayOutWhereEdited() {
  function around(part) {
    if (!part) return;
    orvanaPartPin(part);
    [part.box.previousElementSibling, part.box.nextElementSibling].forEach(function (box) {
      if (box && box.orvanaPart) orvanaPartPin(box.orvanaPart);
    });
  }
  function near() {
    var selection = document.getSelection();
    if (!selection || selection.rangeCount === 0) return;
    var parts = [orvanaPartOf(selection.anchorNode), orvanaPartOf(selection.focusNode)];
    if (parts.every(function (part) { return !part || (part.pinned && part.shown); })) return;
    orvanaKeepInPlace(function () { parts.forEach(around); });
  }
  // A key that takes the caret to the text's start or end (Ctrl+Home,
  // Ctrl+End) lands it in the first or last part.
  function edge(event) {
    near();
    if (!(event.ctrlKey || event.metaKey) || (event.key !== 'Home' && event.key !== 'End')) return;
    var list = window.orvanaParts.list;
    orvanaKeepInPlace(function () { around(list[event.key === 'Home' ? 0 : list.length - 1]); });
  }
  document.addEventListener('selectionchange', near, true);
  document.addEventListener('keydown', edge, true);
  document.addEventListener('beforeinput', near, true);
}
