// Puts a long text into parts that the engine styles and lays out only when
// they come near the screen (content-visibility: auto); a part out of sight
// stands for its estimated height (contain-intrinsic-size). Run on a large
// text still held out of sight, before it is laid out for the first time, so
// the first screen costs about one screen's layout whatever the text's size.
//
// A part is a run of the children of a container that holds many (a
// plain-text mail's body of lines joined by <br>, a division of such lines, a
// body of paragraphs), cut where a line ends: after a <br> or a block, so
// that the part's edge is drawn as the line's end was. Only containers that
// take blocks are cut (never a table's rows, a list's items, an inline
// element). Each part bears the attribute `mark`, which no text can know, so
// that the program's readers of the document can take the parts out again.
// Answers the number of parts made.
function orvanaLayOutInParts(mark) {
  var body = document.body;
  if (!body || !('contentVisibility' in body.style)) return 0;
  var RUN = 200;          // children of a part, about
  var LINE = 20;          // estimated height of a line, px
  var containers = {BODY: 1, DIV: 1, BLOCKQUOTE: 1, TD: 1, TH: 1, LI: 1, SECTION: 1, ARTICLE: 1, MAIN: 1,
                    CENTER: 1, FORM: 1};
  var blocks = {P: 1, DIV: 1, PRE: 1, TABLE: 1, UL: 1, OL: 1, DL: 1, BLOCKQUOTE: 1, HR: 1, H1: 1, H2: 1, H3: 1,
                H4: 1, H5: 1, H6: 1, SECTION: 1, ARTICLE: 1, CENTER: 1, FORM: 1, ADDRESS: 1};
  var made = 0;
  function endsALine(node) {
    return node.nodeType === 1 && (node.nodeName === 'BR' || blocks[node.nodeName] === 1);
  }
  function height(nodes) {
    var lines = 0;
    nodes.forEach(function (n) {
      if (n.nodeType !== 1) return;
      // A block of text alone is a line; only a block with elements is
      // searched for line breaks (a list per block costs on a text of
      // many thousand paragraphs).
      if (n.nodeName === 'BR')
        ++lines;
      else if (blocks[n.nodeName] === 1)
        lines += n.firstElementChild ? n.getElementsByTagName('br').length + 1 : 1;
    });
    return Math.max(1, lines) * LINE;
  }
  function cut(box) {
    var nodes = Array.prototype.slice.call(box.childNodes);
    var start = 0;
    while (start < nodes.length) {
      var end = Math.min(start + RUN, nodes.length);
      while (end < nodes.length && !endsALine(nodes[end - 1])) ++end;
      var run = nodes.slice(start, end);
      var part = document.createElement('div');
      part.setAttribute(mark, '');
      part.style.cssText = 'content-visibility: auto; contain-intrinsic-size: 1px ' + height(run) + 'px';
      box.insertBefore(part, nodes[start]);
      part.append.apply(part, run);
      ++made;
      start = end;
    }
  }
  function visit(box, depth) {
    if (box.childNodes.length > 2 * RUN) {
      cut(box);
      return;
    }
    if (depth > 6) return;
    for (var child = box.firstElementChild; child; child = child.nextElementSibling)
      if (containers[child.nodeName] === 1 && child.childNodes.length > 0 && (child.firstElementChild ||
          child.childNodes.length > 2 * RUN))
        visit(child, depth + 1);
  }
  visit(body, 0);
  if (made > 0) layOutWhereEdited();
  return made;

  // The editing engine's commands and the page's caret moves act on the
  // layout: a part not laid out is to them one block without lines (Backspace
  // at a line's start would take the whole part before it, Enter would split
  // the line around a box with no lines). So the part that holds either end
  // of the selection, and the parts beside it, are laid out before a key or an
  // edit acts on them, and stay laid out.
  function layOutWhereEdited() {
    function partOf(node) {
      var element = node && (node.nodeType === 1 ? node : node.parentElement);
      return element && element.closest ? element.closest('[' + mark + ']') : null;
    }
    function layOut(part) {
      if (part && part.hasAttribute(mark) && part.style.contentVisibility !== 'visible')
        part.style.contentVisibility = 'visible';
    }
    function near() {
      var selection = document.getSelection();
      if (!selection || selection.rangeCount === 0) return;
      [selection.anchorNode, selection.focusNode].forEach(function (node) {
        var part = partOf(node);
        if (!part) return;
        layOut(part.previousElementSibling);
        layOut(part);
        layOut(part.nextElementSibling);
      });
    }
    // A key that takes the caret to the text's start or end (Ctrl+Home,
    // Ctrl+End) lands it in the first or last part.
    function edge(event) {
      near();
      if (!(event.ctrlKey || event.metaKey) || (event.key !== 'Home' && event.key !== 'End')) return;
      var parts = document.querySelectorAll('[' + mark + ']');
      if (parts.length === 0) return;
      var part = parts[event.key === 'Home' ? 0 : parts.length - 1];
      layOut(part.previousElementSibling);
      layOut(part);
      layOut(part.nextElementSibling);
    }
    document.addEventListener('selectionchange', near, true);
    document.addEventListener('keydown', edge, true);
    document.addEventListener('beforeinput', near, true);
  }
}
