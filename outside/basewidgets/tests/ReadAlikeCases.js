// The test's page functions for the quote's rewrite (ReadAlike.js): every
// rule acts on a large quote, where the rewrite searches first and walks
// only where it found something, as the walk of every node acts. Each case
// builds its tree with the DOM (the parser would have mended much of it)
// among many plain paragraphs, at the quote's start, middle or end.

var orvanaTestNs = {h: 'http://www.w3.org/1999/xhtml', s: 'http://www.w3.org/2000/svg',
                    m: 'http://www.w3.org/1998/Math/MathML'};

// An element from "name" ("s:rect" for SVG, "m:mi" for MathML), with
// `children` (elements as such arrays, text as strings, null a comment) and
// `attributes`.
function orvanaTestMake(spec) {
  var name = spec[0], colon = name.indexOf(':');
  var element = colon < 0 ? document.createElement(name)
                          : document.createElementNS(orvanaTestNs[name.slice(0, colon)], name.slice(colon + 1));
  var attributes = spec[1] || {};
  Object.keys(attributes).forEach(function (a) { element.setAttribute(a, attributes[a]); });
  (spec[2] || []).forEach(function (child) {
    if (child === null) element.appendChild(document.createComment('a comment'));
    else if (typeof child === 'string') element.appendChild(document.createTextNode(child));
    else element.appendChild(orvanaTestMake(child));
  });
  return element;
}

// One line per case: [name, the tree to place, whether a rule acts on it].
var orvanaTestReadAlikeCases = [
  ['plain paragraphs', ['p', {}, ['just text']], false],
  ['a comment', ['div', {}, ['a', null, 'b']], true],
  ['a carriage return in a text', ['p', {}, ['one\rtwo\r\nthree']], true],
  ['a carriage return in an attribute', ['p', {title: 'one\rtwo'}, ['x']], true],
  ['an HTML element in SVG', ['s:svg', {}, [['s:g', {}, [['p', {}, ['in svg']]]]]], true],
  ['SVG around text alone', ['s:svg', {}, [['s:text', {}, ['fine']]]], false],
  ['an HTML element in MathML', ['m:math', {}, [['m:mi', {}, [['div', {}, ['x']]]], ['m:mrow', {}, [['b', {}, ['y']]]]]], true],
  ['a table\'s text', ['table', {}, [['tbody', {}, [['tr', {}, [['td', {}, ['cell']]]]]], 'stray']], true],
  ['a row straight in a table', ['table', {}, [['tr', {}, [['td', {}, ['x']]]]]], true],
  ['a cell straight in a body', ['table', {}, [['tbody', {}, [['td', {}, ['x']]]]]], true],
  ['a division in a row', ['table', {}, [['tbody', {}, [['tr', {}, [['div', {}, ['x']], ['td', {}, ['y']]]]]]]], true],
  ['a cell outside a table', ['div', {}, [['td', {}, ['lost']]]], true],
  ['a caption outside a table', ['div', {}, [['caption', {}, ['lost']]]], true],
  ['a column in a table', ['table', {}, [['col', {}, []]]], true],
  ['a hidden input in a table', ['table', {}, [['input', {type: 'hidden'}, []]]], false],
  ['a select\'s division', ['select', {}, [['option', {}, ['a']], ['div', {}, ['b']]]], true],
  ['an option in an option', ['select', {}, [['option', {}, ['a', ['option', {}, ['b']]]]]], true],
  ['a form in a form', ['form', {}, [['div', {}, [['form', {}, ['inner']]]]]], true],
  ['a block in a paragraph', ['p', {}, ['a', ['div', {}, ['b']]]], true],
  ['a list in a paragraph', ['p', {}, [['ul', {}, [['li', {}, ['x']]]]]], true],
  ['a heading in a heading', ['h1', {}, [['h2', {}, ['x']]]], true],
  ['a list item in a list item', ['ul', {}, [['li', {}, [['li', {}, ['x']]]]]], true],
  ['a list item in a nested list', ['ul', {}, [['li', {}, [['ul', {}, [['li', {}, ['x']]]]]]]], false],
  ['a term in a definition', ['dl', {}, [['dd', {}, [['dt', {}, ['x']]]]]], true],
  ['a link in a link', ['a', {href: '#a'}, [['span', {}, [['a', {href: '#b'}, ['x']]]]]], true],
  ['a nobr in a nobr', ['nobr', {}, [['nobr', {}, ['x']]]], true],
  ['a button in a button', ['button', {}, [['button', {}, ['x']]]], true],
  ['ruby in a paragraph of its own', ['ruby', {}, ['漢', ['rt', {}, ['kan']]]], false],
  ['ruby text in a list item', ['li', {}, [['rt', {}, ['x']]]], true],
  ['a preformatted block\'s leading line feed', ['pre', {}, ['\nfirst line']], true],
  ['a text area\'s leading line feed', ['textarea', {}, ['\nfirst line']], true],
  ['a listing', ['listing', {}, ['\nx']], true],
  ['xmp', ['xmp', {}, ['<b>not bold</b>']], true],
  ['plaintext', ['plaintext', {}, ['<i>x</i>']], true],
  ['noscript', ['noscript', {}, [['p', {}, ['shown without scripts']]]], true],
  ['an object with its parameters', ['object', {}, [['param', {name: 'a'}, []], 'fallback']], true],
  ['a template', ['div', {}, [['template', {}, []], 'x']], true],
  ['frames and embeds', ['div', {}, [['iframe', {}, []], ['embed', {}, []], ['noembed', {}, ['x']],
                                     ['noframes', {}, ['y']], ['frameset', {}, []]]], true],
  ['scripts, sheets and links', ['div', {}, [['script', {}, ['1']], ['style', {}, ['p{}']], ['link', {}, []],
                                             ['meta', {}, []], ['base', {}, []]]], true],
  ['an applet', ['applet', {}, ['fallback']], true],
  ['a body in a body', ['div', {}, [['body', {}, ['x']], ['head', {}, []], ['html', {}, ['y']]]], false],
  ['a font with a colour in SVG', ['s:svg', {}, [['font', {color: 'red'}, ['x']]]], true],
  ['an annotation of HTML in MathML', ['m:math', {}, [['m:annotation-xml', {encoding: 'text/html'},
                                                        [['div', {}, ['x']]]]]], false],
];

// A quote's box of `count` plain paragraphs with `tree` at `at` (0 the
// start, 1 the middle, 2 the end), in the body.
function orvanaTestQuoteBox(tree, at, count) {
  var box = document.createElement('div');
  for (var i = 0; i < count; ++i) {
    var p = document.createElement('p');
    p.textContent = 'line ' + i + ' of the quote';
    box.appendChild(p);
  }
  box.insertBefore(tree, [box.firstChild, box.children[count >> 1], null][at]);
  document.body.appendChild(box);
  return box;
}

// The tree below `node` written out with namespaces, attributes and texts.
function orvanaTestDump(node) {
  if (node.nodeType === 3) return JSON.stringify(node.data);
  if (node.nodeType !== 1) return '#' + node.nodeType;
  var out = '<' + node.namespaceURI + ' ' + node.localName;
  for (var i = 0; i < node.attributes.length; ++i)
    out += ' ' + node.attributes[i].name + '=' + JSON.stringify(node.attributes[i].value);
  out += '>';
  for (var c = node.firstChild; c; c = c.nextSibling) out += orvanaTestDump(c);
  return out + '</>';
}

// The rewrite of `make()`'s box by the walk of every node and by the rewrite
// as it runs: '' where they leave the same tree and tell the same, else
// what differs. `changed` (an object) learns whether the rewrite changed
// the tree.
function orvanaTestReadAlikeBoth(make, changed, carriageReturns) {
  var walked = make(), searched = make();
  var before = orvanaTestDump(searched);
  var told = {}, toldWalked = {};
  var search = orvanaReadAlikeRegions;
  orvanaReadAlikeRegions = function () { return null; };
  try {
    orvanaReadAlike(walked, toldWalked);
  } finally {
    orvanaReadAlikeRegions = search;
  }
  orvanaReadAlike(searched, told, carriageReturns);
  var a = orvanaTestDump(walked), b = orvanaTestDump(searched);
  walked.remove();
  searched.remove();
  changed.value = b !== before;
  if (a !== b) {
    var at = 0;
    while (at < a.length && a[at] === b[at]) ++at;
    return 'the trees part at ' + at + ': walked "' + a.slice(at - 40, at + 80) + '", searched "' +
           b.slice(at - 40, at + 80) + '"';
  }
  var one = JSON.stringify(Object.keys(toldWalked).sort()), two = JSON.stringify(Object.keys(told).sort());
  return one === two ? '' : 'told ' + two + ', the walk told ' + one;
}

// Every case at the start, the middle and the end of a quote of `count`
// paragraphs: the faults, a line each ('' for none).
function orvanaTestReadAlikeTable(count) {
  var faults = [];
  orvanaTestReadAlikeCases.forEach(function (c) {
    [0, 1, 2].forEach(function (at) {
      var changed = {};
      var fault = orvanaTestReadAlikeBoth(function () {
        return orvanaTestQuoteBox(orvanaTestMake(c[1]), at, count);
      }, changed);
      if (fault) faults.push(c[0] + ' at ' + at + ': ' + fault);
      else if (changed.value !== c[2]) faults.push(c[0] + ' at ' + at + (c[2] ? ': nothing rewritten' : ': rewritten'));
    });
  });
  return faults.join('\n');
}

// A tree deeper than the parser builds, in a quote of `count` paragraphs:
// as the walk of every node rewrites it.
function orvanaTestReadAlikeDeep(levels, count) {
  var changed = {};
  var fault = orvanaTestReadAlikeBoth(function () {
    var top = document.createElement('div'), at = top;
    for (var i = 0; i < levels; ++i) {
      var next = document.createElement(i % 2 ? 'span' : 'b');
      next.appendChild(document.createTextNode('level ' + i));
      at.appendChild(next);
      at = next;
    }
    return orvanaTestQuoteBox(top, 1, count);
  }, changed);
  return fault || (changed.value ? 'rewritten' : 'as it was');
}

// Trees of every kind the rules know, made at random from `seed` (the same
// trees each run): the faults, a line each.
function orvanaTestReadAlikeRandom(rounds, seed) {
  var names = ('p div span b a nobr button form table tbody thead tfoot tr td th caption colgroup col select ' +
               'option optgroup h1 h2 h3 li ul dd dt dl pre listing textarea xmp plaintext noscript object ' +
               'applet param template noembed noframes iframe embed script style meta link html head body ' +
               'ruby rb rt rp rtc hr address section font br input').split(' ');
  var foreign = ['s:svg', 's:foreignObject', 's:desc', 's:title', 's:rect', 's:g', 'm:math', 'm:mi', 'm:mtext',
                 'm:annotation-xml', 'm:mglyph', 'm:malignmark'];
  var texts = ['x', ' ', '\nlead', 'a\r\nb', '\t', 'y\rz'];
  function next(n) {
    seed = (seed * 1103515245 + 12345) & 0x7fffffff;
    return seed % n;
  }
  function grow(parent, depth) {
    for (var count = next(depth > 4 ? 2 : 5); count > 0; --count) {
      var kind = next(20), node;
      if (kind < 5) {
        node = document.createTextNode(texts[next(texts.length)]);
      } else if (kind === 5) {
        node = document.createComment('c');
      } else if (kind < 8 && next(3) === 0) {
        var f = foreign[next(foreign.length)];
        node = document.createElementNS(orvanaTestNs[f[0]], f.slice(2));
        if (next(2)) node.setAttribute('encoding', 'text/html');
      } else {
        node = document.createElement(names[next(names.length)]);
        if (next(4) === 0) node.setAttribute('title', next(2) ? 'a\rb' : 'ab');
        if (next(3) === 0) node.setAttribute('type', 'hidden');
        if (next(3) === 0) node.setAttribute('color', 'red');
      }
      parent.appendChild(node);
      if (node.nodeType === 1 && depth < 7) grow(node, depth + 1);
    }
  }
  var faults = [];
  for (var round = 0; round < rounds; ++round) {
    var start = seed;
    var fault = orvanaTestReadAlikeBoth(function () {
      seed = start;
      var tree = document.createElement('div');
      grow(tree, 0);
      return orvanaTestQuoteBox(tree, next(3), 20 + next(40));
    }, {});
    if (fault) faults.push('round ' + round + ': ' + fault);
  }
  return faults.join('\n');
}

// How many texts and attributes of the body hold a carriage return.
function orvanaTestCarriageReturns() {
  var count = 0, walker = document.createTreeWalker(document.body, NodeFilter.SHOW_ALL, null);
  for (var node = walker.currentNode; node; node = walker.nextNode()) {
    if (node.nodeType === 3 && node.data.indexOf('\r') >= 0) ++count;
    if (node.nodeType !== 1) continue;
    for (var i = 0; i < node.attributes.length; ++i)
      if (node.attributes[i].value.indexOf('\r') >= 0) ++count;
  }
  return count;
}

// Whether a quote's box holds `text`.
function orvanaTestQuoteHolds(text) {
  var box = document.querySelector('[id^="orvana-quote-"][id$="-body"]');
  return !!box && box.textContent.indexOf(text) >= 0;
}
