// A quoted mail as every reader of the HTML standard will read it from the
// saved text. The page that loaded the mail built its document as the
// parser's state then had it: a form nested through a foreign element, a
// table's misplaced content, an HTML element where only MathML can stand, an
// old element whose text is not markup. Written out, such a document is read
// back otherwise (the nested form is dropped, the element becomes MathML, and
// text of the mail becomes markup that stands outside the quote). So the
// quote's tree is rewritten, when the quote is made, into one that the
// parser builds again from its own serialisation, in a document of the
// standard's mode with the quote's boxes around it:
// - every element stands where the parser makes an element of its namespace
//   (an HTML element inside SVG or MathML, a MathML one among HTML ones goes;
//   its content stays);
// - a form holds no form, a table holds only its parts (other content goes in
//   front of the table, where the parser puts it), a select only options
//   with their text, a paragraph no block, a heading no heading, a list item,
//   term, link, button or nobr none of its kind, a ruby's text no paragraph;
// - the old elements whose text the parser does not read as markup become
//   what they showed (xmp and plaintext preformatted text, noscript its
//   content as a page without scripts shows it, an object its fallback);
//   those that show nothing go (template, noembed, noframes, iframe, ...);
// - no text or attribute holds a carriage return (read back as a line feed),
//   no preformatted block or text area starts with a line feed (the parser
//   drops it), comments go, and no element stands deeper than the renderer's
//   parser builds (about 512 levels).
// What a person could miss is named in `told`: `shapes` (parts another
// reader would read as something else), `hidden` (parts that show nothing).
//
// A quote the parser built is read alike already nearly everywhere: the
// rules act on a few rare elements and places. So the engine's own searches
// find what a rule could act on first (orvanaReadAlikeRegions), and only
// the quote's top-level nodes that hold such a thing are walked node by
// node; a 5 MB quote of plain paragraphs costs a few searches, not a walk.

var orvanaNamespaces = {
  html: 'http://www.w3.org/1999/xhtml',
  svg: 'http://www.w3.org/2000/svg',
  math: 'http://www.w3.org/1998/Math/MathML',
};

// The start tags that end foreign content.
var orvanaBreakOut = new Set(('b big blockquote body br center code dd div dl dt em embed h1 h2 h3 h4 h5 h6 head ' +
    'hr i img li listing menu meta nobr ol p pre ruby s small span strong strike sub sup table tt u ul var').split(' '));

// The HTML elements the parser counts as special.
var orvanaSpecial = new Set(('address applet area article aside base basefont bgsound blockquote body br button ' +
    'caption center col colgroup dd details dir div dl dt embed fieldset figcaption figure footer form frame ' +
    'frameset h1 h2 h3 h4 h5 h6 head header hgroup hr html iframe img input keygen li link listing main marquee ' +
    'menu meta nav noembed noframes noscript object ol p param plaintext pre script search section select source ' +
    'style summary table tbody td template textarea tfoot th thead title tr track ul wbr xmp').split(' '));

// The start tags that close an open paragraph.
var orvanaEndsParagraph = new Set(('address article aside blockquote center details dialog dir div dl fieldset ' +
    'figcaption figure footer header hgroup main menu nav ol p search section summary ul h1 h2 h3 h4 h5 h6 pre ' +
    'listing form plaintext table hr xmp li dd dt').split(' '));

// The HTML elements the rewrite takes out of a quote besides those that
// load or run (LoadsOrRuns.js; the sheets were moved out to the quote's
// frame before, a param goes with the rest), those that show nothing, those
// whose content takes their place, and each part of a table with the
// parents the parser keeps it in.
var orvanaLeftOut = ['template', 'noembed', 'noframes'];
var orvanaShowsNothing = ['template', 'noembed', 'noframes', 'iframe', 'frame', 'frameset', 'embed', 'object',
                          'applet'];
var orvanaUnwrapped = ['object', 'applet', 'noscript'];
var orvanaTableParts = {caption: ['table'], colgroup: ['table'], thead: ['table'], tbody: ['table'],
                        tfoot: ['table'], col: ['colgroup'], tr: ['tbody', 'thead', 'tfoot'], td: ['tr'], th: ['tr']};

// Whether the parser ends the scope of an element search at `element`
// (`button`: the button scope).
function orvanaScopeBoundary(element, button) {
  var ns = element.namespaceURI, name = element.localName;
  if (ns === orvanaNamespaces.html)
    return /^(applet|caption|html|table|td|th|marquee|object|template)$/.test(name) || (button && name === 'button');
  if (ns === orvanaNamespaces.math) return /^(mi|mo|mn|ms|mtext|annotation-xml)$/.test(name);
  return ns === orvanaNamespaces.svg && /^(foreignObject|desc|title)$/.test(name);
}

// Whether the parser reads the start tags inside `element` by the HTML rules.
function orvanaHtmlPoint(element) {
  var ns = element.namespaceURI, name = element.localName;
  if (ns === orvanaNamespaces.html) return true;
  if (ns === orvanaNamespaces.svg) return name === 'foreignObject' || name === 'desc' || name === 'title';
  return name === 'annotation-xml' &&
      /^(text\/html|application\/xhtml\+xml)$/i.test(element.getAttribute('encoding') || '');
}

// The namespace the parser gives an element like `child` inside `parent`;
// null where it makes none.
function orvanaNamespaceAt(parent, child) {
  var ns = orvanaNamespaces, name = child.localName.toLowerCase();
  var own = name === 'svg' ? ns.svg : name === 'math' ? ns.math : ns.html;
  if (orvanaHtmlPoint(parent)) return own;
  if (parent.namespaceURI === ns.math && /^(mi|mo|mn|ms|mtext)$/.test(parent.localName))
    return name === 'mglyph' || name === 'malignmark' ? ns.math : own;
  if (orvanaBreakOut.has(name) ||
      (name === 'font' && (child.hasAttribute('color') || child.hasAttribute('face') || child.hasAttribute('size'))))
    return null;
  if (parent.namespaceURI === ns.math && parent.localName === 'annotation-xml' && name === 'svg') return ns.svg;
  return parent.namespaceURI;
}

// Whether `element` is the frame of a quote (it holds the quote's root box).
function orvanaIsQuoteFrame(element) {
  for (var child = element.firstElementChild; child; child = child.nextElementSibling)
    if (/^orvana-quote-[0-9a-f]+-root$/.test(child.id || '')) return true;
  return false;
}

// Where the rewrite of the tree below `box` could change something: the
// children of `box` that hold (or are) a node some rule acts on, in
// document order; null where the whole tree is to be walked. The searches
// find more than the rules act on, never less: every name a rule acts on;
// the roots of SVG and MathML (whatever stands in them is judged); every
// child of a table's part that is not one of its parts, and every part
// outside its parent; a form in a form, a block in a paragraph, a heading in
// a heading, a list item, term or definition in another, a link, nobr or
// button in one of its kind, ruby's parts, what stands in a select; a
// table's text, a preformatted block's leading line feed; comments; what
// stands deeper than the parser builds. `carriageReturns` false: the text the
// page was read from names no carriage return (the parser reads one written
// as it is as a line feed), so no text or attribute holds one and none is
// searched; else they are.
function orvanaReadAlikeRegions(box, carriageReturns, deepest) {
  var ns = orvanaNamespaces;
  function any(names) { return ':-webkit-any(' + names.join(', ') + ')'; }
  var parts = Object.keys(orvanaTableParts), headings = ['h1', 'h2', 'h3', 'h4', 'h5', 'h6'];
  var sought = [any(orvanaLoadsOrRuns.elementNames.concat(orvanaLeftOut, orvanaShowsNothing, orvanaUnwrapped,
                                         ['xmp', 'plaintext', 'svg', 'math', 'rb', 'rtc', 'rp', 'rt'])),
                'table > :not(caption):not(colgroup):not(thead):not(tbody):not(tfoot)', 'colgroup > :not(col)',
                'tr > :not(td):not(th)', any(['tbody', 'thead', 'tfoot']) + ' > :not(tr)',
                'select > :not(option):not(optgroup)', 'optgroup > :not(option)', 'option > *', 'form form',
                'p ' + any(Array.from(orvanaEndsParagraph)), any(headings) + ' > ' + any(headings), 'li li',
                any(['dd', 'dt']) + ' ' + any(['dd', 'dt']), 'a a', 'nobr nobr', 'button button'];
  parts.forEach(function (part) {
    sought.push(orvanaTableParts[part].map(function (p) { return ':not(' + p + ')'; }).join('') + ' > ' + part);
  });
  var found = new Set();
  function add(node) {
    while (node && node.parentNode !== box) node = node.parentNode;
    if (node) found.add(node);
  }
  function addAll(list) {
    for (var i = 0; i < list.length; ++i) add(list[i]);
  }
  addAll(box.querySelectorAll(sought.join(', ')));
  // Elements of SVG and MathML (the parser and the editing commands make
  // no element of another namespace, and the page runs no script of the
  // mail's).
  addAll(box.getElementsByTagNameNS(ns.svg, '*'));
  addAll(box.getElementsByTagNameNS(ns.math, '*'));
  var text = document.createNodeIterator(box, NodeFilter.SHOW_COMMENT | NodeFilter.SHOW_PROCESSING_INSTRUCTION |
                                              NodeFilter.SHOW_CDATA_SECTION);
  for (var other = text.nextNode(); other; other = text.nextNode()) add(other);
  box.querySelectorAll('table, tbody, thead, tfoot, tr, colgroup').forEach(function (table) {
    for (var child = table.firstChild; child; child = child.nextSibling)
      if (child.nodeType === 3 && !/^[ \t\n\f\r]*$/.test(child.data)) add(child);
  });
  box.querySelectorAll('pre, listing, textarea').forEach(function (block) {
    var first = block.firstChild;
    if (first && first.nodeType === 3 && first.data.charAt(0) === '\n') add(block);
  });
  // The first level that could stand deeper than the walk lets stand (a
  // few levels early).
  var depth = 0;
  for (var at = box; at; at = at.parentElement) ++depth;
  var levels = Math.max(1, deepest - depth - 4);
  addAll(box.querySelectorAll(':scope' + ' > *'.repeat(levels)));
  if (carriageReturns !== false) {
    var returns = document.evaluate('.//text()[contains(., "\r")] | .//@*[contains(., "\r")]', box, null,
                                    XPathResult.UNORDERED_NODE_SNAPSHOT_TYPE, null);
    for (var r = 0; r < returns.snapshotLength; ++r) {
      var node = returns.snapshotItem(r);
      add(node.nodeType === 2 ? node.ownerElement : node);
    }
  }
  if (found.size * 16 < box.childNodes.length) {
    return Array.from(found).sort(function (a, b) {
      return a.compareDocumentPosition(b) & Node.DOCUMENT_POSITION_FOLLOWING ? -1 : 1;
    });
  }
  return Array.prototype.filter.call(box.childNodes, function (child) { return found.has(child); });
}

// Rewrites the tree below `box` so (see above); `told` gets what was left
// out. The frames of other quotes inside it are left as they are.
// `carriageReturns`: see orvanaReadAlikeRegions.
function orvanaReadAlike(box, told, carriageReturns) {
  var ns = orvanaNamespaces;
  var deepest = 500;
  function oneOf(names) { return new RegExp('^(' + names.join('|') + ')$'); }
  var leftOut = oneOf(orvanaLeftOut);
  var gone = function (name) { return orvanaLoadsOrRuns.elements.test(name) || leftOut.test(name); };
  var showsNothing = oneOf(orvanaShowsNothing);
  var unwrapped = oneOf(orvanaUnwrapped);
  var tableParts = oneOf(Object.keys(orvanaTableParts));
  var partOf = {};
  Object.keys(orvanaTableParts).forEach(function (part) { partOf[part] = oneOf(orvanaTableParts[part]); });
  var pending = [];  // moved in front of their table, walked after

  function isHtml(node, name) {
    return !!node && node.nodeType === 1 && node.namespaceURI === ns.html && (!name || node.localName === name);
  }
  function tableLike(node) {
    return isHtml(node) && /^(table|tbody|thead|tfoot|tr|colgroup)$/.test(node.localName);
  }
  function noBreaks(text) { return text.replace(/\r\n?/g, '\n'); }
  // Its children take its place; the first of them.
  function unwrap(element) {
    var first = element.firstChild, parent = element.parentNode;
    while (element.firstChild) parent.insertBefore(element.firstChild, element);
    parent.removeChild(element);
    return first;
  }
  // An HTML element `name` with the attributes and children of `element`,
  // in its place.
  function rename(element, name) {
    var made = document.createElement(name);
    for (var i = 0; i < element.attributes.length; ++i) {
      var a = element.attributes[i];
      try { made.setAttributeNS(a.namespaceURI, a.name, a.value); } catch (e) {}
    }
    while (element.firstChild) made.appendChild(element.firstChild);
    element.parentNode.replaceChild(made, element);
    return made;
  }
  function asText(element) {
    var text = document.createTextNode(noBreaks(element.textContent));
    element.parentNode.replaceChild(text, element);
    return text;
  }
  // The nearest element above `element` of the kind `names`, searched as the
  // parser searches its stack: up through the elements `through` lets pass.
  function above(element, names, through) {
    for (var at = element.parentElement; at && at !== box; at = at.parentElement) {
      if (isHtml(at) && names.test(at.localName)) return at;
      if (through && !through(at)) return null;
    }
    return null;
  }
  function tableOf(node) {
    return isHtml(node.parentNode, 'table') ? node.parentNode : above(node, /^table$/);
  }
  // Whether the parser keeps `node` where it stands, a child of a table or
  // of its parts.
  function fitsTable(node, parent) {
    if (node.nodeType === 3) return /^[ \t\n\f\r]*$/.test(node.data);
    var name = isHtml(node) ? node.localName : '', p = parent.localName;
    if (name === 'input' && /^hidden$/i.test(node.getAttribute('type') || '')) return true;
    if (name === 'form' && !node.firstChild) return true;
    if (p === 'table') return /^(caption|colgroup|thead|tbody|tfoot)$/.test(name);
    if (p === 'colgroup') return name === 'col';
    if (p === 'tr') return name === 'td' || name === 'th';
    return name === 'tr';
  }
  // The part the parser makes around `node` in `parent`: a body around a
  // row, a row around a cell, a group around a column.
  function impliedPart(node, parent) {
    var name = isHtml(node) ? node.localName : '', p = parent.localName;
    if (p === 'table' && name === 'tr') return 'tbody';
    if (p === 'table' && name === 'col') return 'colgroup';
    if (/^(table|tbody|thead|tfoot)$/.test(p) && (name === 'td' || name === 'th')) return 'tr';
    return null;
  }
  function foster(node) {
    var table = tableOf(node);
    if (!table) return false;
    table.parentNode.insertBefore(node, table);
    told.shapes = true;
    return true;
  }

  // Mends `node`; answers `node` where it stays as it is now, else the node
  // that stands in its place to be mended next (null: none, go on with what
  // followed it).
  function mend(node, depth) {
    var parent = node.parentNode;
    if (node.nodeType === 3) {
      if (node.data.indexOf('\r') >= 0) node.data = noBreaks(node.data);
      if (tableLike(parent) && !fitsTable(node, parent) && foster(node)) return null;
      return node;
    }
    if (node.nodeType !== 1) {  // comments
      parent.removeChild(node);
      return null;
    }
    var element = node;
    if (element.namespaceURI !== orvanaNamespaceAt(parent, element) || depth > deepest) {
      told.shapes = true;
      return unwrap(element);
    }
    for (var i = element.attributes.length - 1; i >= 0; --i) {
      var a = element.attributes[i];
      if (a.value.indexOf('\r') >= 0) element.setAttributeNS(a.namespaceURI, a.name, noBreaks(a.value));
    }
    if (element.namespaceURI !== ns.html) return element;

    var name = element.localName;
    if (showsNothing.test(name)) told.hidden = true;
    if (name === 'object' || name === 'applet') {
      // What shows where no plug-in runs: the fallback content.
      return unwrap(element);
    }
    if (gone(name)) {
      parent.removeChild(element);
      return null;
    }
    if (unwrapped.test(name)) return unwrap(element);
    if (name === 'xmp' || name === 'plaintext') {
      var pre = document.createElement('pre');
      pre.textContent = element.textContent;
      parent.replaceChild(pre, element);
      return pre;
    }
    if (tableLike(parent) && !fitsTable(element, parent)) {
      var part = impliedPart(element, parent);
      if (part) {
        var made = document.createElement(part);
        parent.insertBefore(made, element);
        for (var next = made.nextSibling; next && (impliedPart(next, parent) === part ||
             (next.nodeType === 3 && /^[ \t\n\f\r]*$/.test(next.data))); next = made.nextSibling)
          made.appendChild(next);
        return made;
      }
      told.shapes = true;
      if (tableParts.test(name) || name === 'form') return unwrap(element);
      if (foster(element)) {
        pending.push(element);
        return null;
      }
      return unwrap(element);
    }
    if (tableParts.test(name) && !(isHtml(parent) && partOf[name].test(parent.localName))) {
      told.shapes = true;
      return unwrap(element);
    }
    // A select holds options, in groups or not, and their text.
    if (isHtml(parent, 'select') ? !(name === 'option' || name === 'optgroup')
        : isHtml(parent, 'optgroup') ? isHtml(parent.parentNode, 'select') && name !== 'option'
        : isHtml(parent, 'option') && (name === 'option' || name === 'optgroup' || above(element, /^select$/))) {
      told.shapes = true;
      return asText(element);
    }
    if (name === 'form' && above(element, /^form$/)) {
      told.shapes = true;
      return unwrap(element);
    }
    if (orvanaEndsParagraph.has(name)) {
      var paragraph = above(element, /^p$/, function (at) { return !orvanaScopeBoundary(at, true); });
      if (paragraph) {
        // A block of the paragraph's look that may hold blocks.
        var block = rename(paragraph, 'div');
        block.style.cssText = 'margin-top: 1em; margin-bottom: 1em; ' + block.style.cssText;
      }
    }
    if (/^h[1-6]$/.test(name) && isHtml(parent) && /^h[1-6]$/.test(parent.localName)) {
      told.shapes = true;
      return rename(element, 'div');
    }
    if (/^(li|dd|dt)$/.test(name) &&
        above(element, name === 'li' ? /^li$/ : /^(dd|dt)$/, function (at) {
          return isHtml(at) ? !orvanaSpecial.has(at.localName) || /^(address|div|p)$/.test(at.localName)
                            : !orvanaScopeBoundary(at, false);
        })) {
      told.shapes = true;
      return rename(element, 'div');
    }
    if ((name === 'a' && above(element, /^a$/, function (at) {
           return !isHtml(at) || !/^(applet|object|marquee|template|td|th|caption)$/.test(at.localName);
         })) ||
        ((name === 'nobr' || name === 'button') &&
         above(element, new RegExp('^' + name + '$'), function (at) { return !orvanaScopeBoundary(at, false); }))) {
      told.shapes = true;
      return rename(element, 'span');
    }
    if (/^(rb|rtc|rp|rt)$/.test(name) &&
        above(element, name === 'rt' || name === 'rp' ? /^(dd|dt|li|optgroup|option|p|rb|rp|rt)$/
                                                      : /^(dd|dt|li|optgroup|option|p|rb|rp|rt|rtc)$/,
              function (at) { return !isHtml(at, 'ruby') && !orvanaScopeBoundary(at, false); })) {
      told.shapes = true;
      return rename(element, 'span');
    }
    if (/^(pre|listing|textarea)$/.test(name)) {
      var first = element.firstChild;
      if (first && first.nodeType === 3 && first.data.charAt(0) === '\n') {
        first.data = first.data.slice(1);
        if (name !== 'textarea') element.insertBefore(document.createElement('br'), first);
      }
    }
    return element;
  }

  // The nodes from `node` up to `stop` (null: to the end of the parent) and
  // everything below them, in document order, each mended before its
  // children: a child meets its final parent.
  function walk(node, stop) {
    var base = 0;
    for (var at = node.parentElement; at; at = at.parentElement) ++base;
    var stack = [];  // where to go on after each element walked into
    for (;;) {
      if (!stack.length && node === stop) return;
      if (!node) {
        if (!stack.length) return;
        node = stack.pop();
        continue;
      }
      var following = node.nextSibling;
      var frame = node.nodeType === 1 && orvanaIsQuoteFrame(node);
      var stays = frame ? node : mend(node, base + stack.length + 1);
      if (stays !== node) {
        node = stays || following;
        continue;
      }
      if (node.nodeType === 1 && !frame && node.firstChild) {
        stack.push(node.nextSibling);
        node = node.firstChild;
      } else {
        node = node.nextSibling;
      }
    }
  }
  var regions = orvanaReadAlikeRegions(box, carriageReturns, deepest);
  if (!regions) {
    if (box.firstChild) walk(box.firstChild, null);
  } else {
    regions.forEach(function (region) { walk(region, region.nextSibling); });
  }
  while (pending.length) {
    var moved = pending.shift();
    walk(moved, moved.nextSibling);
  }
}

// The text of `element` in its place, as lines (each block and <br> ends
// one): the quote kept as plain text where no more of it can be kept.
function orvanaAsPlainText(element) {
  var lines = [''];
  var blocks = /^(address|article|aside|blockquote|caption|center|dd|details|dialog|dir|div|dl|dt|fieldset|figcaption|figure|footer|form|h[1-6]|header|hgroup|hr|li|listing|main|menu|nav|ol|p|plaintext|pre|section|summary|table|tr|ul|xmp)$/;
  var silent = /^(script|style|template|title|noembed|noframes|iframe|head|meta|link)$/;
  function endLine() { if (lines[lines.length - 1] !== '') lines.push(''); }
  function add(text, kept) {
    text = text.replace(/\r\n?/g, '\n');
    if (!kept) text = text.replace(/[ \t\n\f]+/g, ' ');
    var parts = text.split('\n');
    lines[lines.length - 1] += parts[0];
    for (var i = 1; i < parts.length; ++i) lines.push(parts[i]);
  }
  var stack = [], node = element.firstChild, kept = 0;
  for (;;) {
    if (!node) {
      if (!stack.length) break;
      var left = stack.pop();
      if (blocks.test(left.localName)) endLine();
      if (/^(pre|listing|textarea|xmp|plaintext)$/.test(left.localName)) --kept;
      node = left.nextSibling;
      continue;
    }
    if (node.nodeType === 3) {
      add(node.data, kept > 0);
    } else if (node.nodeType === 1 && !silent.test(node.localName)) {
      if (node.localName === 'br') lines.push('');
      else if (blocks.test(node.localName)) endLine();
      if (node.firstChild) {
        if (/^(pre|listing|textarea|xmp|plaintext)$/.test(node.localName)) ++kept;
        stack.push(node);
        node = node.firstChild;
        continue;
      }
    }
    node = node.nextSibling;
  }
  while (element.firstChild) element.removeChild(element.firstChild);
  lines.forEach(function (line, i) {
    if (i) element.appendChild(document.createElement('br'));
    if (line) element.appendChild(document.createTextNode(line));
  });
}
