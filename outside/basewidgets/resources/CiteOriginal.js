// A reply's citation: the body's content moves into the first element of
// `html`, and nothing of the original's own style reaches outside it. The
// original comes in a frame of the program's own (contain: paint: nothing
// inside paints outside its box, fixed and absolute boxes included), in two
// boxes that stand for its root and body and take their presentation. Every
// style sheet of the document is rewritten through the browser's own parse
// so that its rules select only inside those boxes (`html`/`:root` and
// `body` at a selector's start become the boxes, any other selector is put
// below one of them); a rule whose rewritten selectors do not all begin with
// a box, every at-rule that acts on the whole page (@font-face,
// @import, @page, @namespace), and every rule whose text would end its
// style element (QuoteSheets.js) is dropped. The element's text is replaced,
// since saving and sending read the text, not the browser's rules; linked
// sheets and the page's colour scheme go, with all else of its head that
// loads or runs. The boxes' ids are made anew for
// each reply, so no mail can name them. While a large text is held out of
// sight (its root bears the attribute of the hold's id `holdId`), the root's
// style is the hold's (HtmlPage): the mail's own is read from `heldText` as
// the parser reads it, and the reveal then leaves the root none. Then the
// quote is rewritten as the saved text will be read (ReadAlike.js;
// `carriageReturns` false: the text the page was read from names no carriage
// return). Answers what was left out that a person could miss (ReadAlike.js's
// `told`).
function orvanaCiteOriginal(html, id, holdId, heldText, carriageReturns) {
  var body = document.body, root = document.documentElement;
  if (!body) return false;
  var t = document.createElement('template'); t.innerHTML = html;
  // The quote's first element is taken into this document before the text
  // moves in, so the text's nodes change their document neither on the way
  // in nor on the way back (each change of document visits every node).
  var wrap = t.content.firstElementChild; if (!wrap) return false;
  wrap = document.adoptNode(wrap);
  var frame = document.createElement('div'), rootBox = document.createElement('div'),
      bodyBox = document.createElement('div');
  frame.style.contain = 'paint';
  frame.style.overflowX = 'auto';
  frame.style.overflowY = 'hidden';
  rootBox.id = id + '-root';
  bodyBox.id = id + '-body';
  frame.appendChild(rootBox);
  rootBox.appendChild(bodyBox);
  wrap.appendChild(frame);

  function colour(v) {
    v = v.trim();
    if (CSS.supports('color', v)) return v;
    return /^[0-9a-f]{3,6}$/i.test(v) && CSS.supports('color', '#' + v) ? '#' + v : '';
  }
  // The element's attributes but those kept go; its presentation goes to
  // the box (the old colour and picture attributes as the style they mean,
  // below the element's own style, as they were). The element that stands
  // then (`from` or its bare copy).
  function present(from, to, keep) {
    var old = {}, kept = [], all = attributesOf(from);
    all.forEach(function (a) {
      var name = a.name.toLowerCase();
      if (keep(name)) { kept.push(a); return; }
      if (name === 'style') to.style.cssText += ';' + a.value;
      else if (['class', 'dir', 'lang', 'hidden'].indexOf(name) >= 0) to.setAttribute(name, a.value);
      else old[name] = a.value;
    });
    var standing = strip(from, kept, all);
    var fill = function (property, value) {
      if (value && !to.style.getPropertyValue(property)) to.style.setProperty(property, value);
    };
    if ('bgcolor' in old) fill('background-color', colour(old.bgcolor));
    if ('text' in old) fill('color', colour(old.text));
    if ('background' in old && old.background.trim()) {
      try {
        fill('background-image', 'url("' + new URL(old.background.trim(), document.baseURI).href
             .replace(/["\\\n\r]/g, function (c) { return '\\' + c.charCodeAt(0).toString(16) + ' '; }) + '")');
      } catch (e) {}
    }
    return standing;
  }
  // The element's attributes as names and values. Reading them through the
  // element makes a node of each, and each new node is looked up among
  // those made before: an element of many is read from its start tag as
  // the browser writes it (each value in double quotes, with &, ", the
  // no-break space and the angle brackets as references, a name ending at
  // the first "=" after its first character).
  function attributesOf(element) {
    if (element.attributes.length <= 64) return Array.prototype.slice.call(element.attributes);
    var tag = element.cloneNode(false).outerHTML, out = [], at = element.localName.length + 1;
    var named = {amp: '&', quot: '"', nbsp: '\u00a0', lt: '<', gt: '>'};
    while (tag[at] === ' ') {
      var is = tag.indexOf('="', at + 2), close = tag.indexOf('"', is + 2);
      if (is < 0 || close < 0) break;
      out.push({name: tag.slice(at + 1, is), value: tag.slice(is + 2, close).replace(/&(amp|quot|nbsp|lt|gt);/g,
          function (m, n) { return named[n]; })});
      at = close + 1;
    }
    return out;
  }
  // Takes the attributes `all` off `from` but those `kept`; the element
  // that stands then. Each removal looks its
  // name up among those left, so a root of 20,000 attributes took seconds:
  // an element of many is replaced by a bare one of its kind, which takes
  // its children and the attributes kept (the style through the CSSOM,
  // which no policy of the page refuses).
  function strip(from, kept, all) {
    if (all.length - kept.length <= 64) {
      all.forEach(function (a) {
        if (kept.indexOf(a) < 0) from.removeAttribute(a.name);
      });
      return from;
    }
    var bare = document.createElement(from.localName);
    kept.forEach(function (a) {
      try {
        if (a.name.toLowerCase() === 'style') bare.style.cssText = a.value;
        else bare.setAttribute(a.name, a.value);
      } catch (e) {}  // a name the parser took and no script can set
    });
    while (from.firstChild) bare.appendChild(from.firstChild);
    from.parentNode.replaceChild(bare, from);
    return bare;
  }
  var held = !!holdId && root.hasAttribute('data-orvana-hold-' + holdId);
  if (held && heldText !== null) {
    var own = new DOMParser().parseFromString(heldText, 'text/html').documentElement.getAttribute('style');
    if (own !== null) rootBox.style.cssText = own;
  }
  var bodyId = body.getAttribute('id'), links = [body.getAttribute('link'), body.getAttribute('vlink'),
                                                  body.getAttribute('alink')];
  root = present(root, rootBox, function (name) { return name.indexOf('data-orvana-') === 0 || (held && name === 'style'); });
  body = present(body, bodyBox, function (name) {
    return name === 'contenteditable' || name === 'spellcheck' || name.indexOf('data-orvana-') === 0;
  });
  // Moved by a range at once: a 5 MB text has some 100,000 nodes, and a
  // script that touches each makes an object for each.
  var content = document.createRange();
  content.selectNodeContents(body);
  bodyBox.appendChild(content.extractContents());
  body.appendChild(wrap);

  var rootSel = '#' + rootBox.id, bodySel = '#' + bodyBox.id, end = '(?![\\w\\-\\\\|\\u0080-\\uffff])';
  function scope(item) {
    var top = new RegExp('^(?:html|:root)' + end, 'i').exec(item);
    if (top) {
      var rest = item.slice(top[0].length), under = new RegExp('^(\\s*>\\s*|\\s+)body' + end, 'i').exec(rest);
      return under ? rootSel + under[1] + bodySel + rest.slice(under[0].length) : rootSel + rest;
    }
    var own = new RegExp('^body' + end, 'i').exec(item);
    if (own) return bodySel + item.slice(own[0].length);
    // Below the body's box when it starts with an element type, so that a
    // rule for div does not take the box for one; else below the root's,
    // where the body's box matches a class or state of the body.
    return (/^[a-z*|\\\u0080-\uffff-]/i.test(item) ? bodySel : rootSel) + ' ' + item;
  }
  var items = orvanaQuoteSheets.items, judge = orvanaQuoteSheets.judge(rootSel, bodySel), safe = judge.safe;
  // A piece of the rewritten text that would end its style element goes.
  function keep(out, piece) {
    if (!orvanaQuoteSheets.endsItsElement(piece)) out.push(piece);
  }
  function rewrite(rules) {
    var out = [];
    Array.prototype.forEach.call(rules, function (rule) {
      if (rule.type === CSSRule.STYLE_RULE) {
        rule.selectorText = items(rule.selectorText).map(scope).join(', ');
        if (safe([rule])) keep(out, rule.cssText);
      } else if (rule.type === CSSRule.MEDIA_RULE) {
        keep(out, '@media ' + rule.media.mediaText + ' {\n' + rewrite(rule.cssRules) + '\n}');
      } else if (rule.type === CSSRule.SUPPORTS_RULE) {
        keep(out, '@supports ' + rule.conditionText + ' {\n' + rewrite(rule.cssRules) + '\n}');
      } else if (rule.type === CSSRule.KEYFRAMES_RULE) {
        keep(out, rule.cssText);
      }
    });
    return out.join('\n');
  }
  // Nothing of the mail's head that loads or runs stays (LoadsOrRuns.js):
  // its linked sheets, preloads, icons and scripts go, and its meta
  // elements, a colour scheme among them (a dark ground where nothing else
  // sets one is the whole page's). Its body's are the quote's (ReadAlike.js).
  if (document.head) orvanaTakeOutWhatLoadsOrRuns(document.head, 'keep');
  // The body's id names its box in the mail's rules. The id itself is not
  // copied: the box keeps the id no mail can know, and nothing else takes
  // one the mail chose.
  if (bodyId) {
    var named = new RegExp('#' + CSS.escape(bodyId).replace(/[.*+?^${}()|[\]\\]/g, '\\$&') + end, 'g');
    var rename = function (rules) {
      Array.prototype.forEach.call(rules, function (rule) {
        if (rule.type === CSSRule.STYLE_RULE) rule.selectorText = rule.selectorText.replace(named, bodySel);
        else if (rule.cssRules) rename(rule.cssRules);
      });
    };
    document.querySelectorAll('style').forEach(function (style) {
      try { rename(style.sheet.cssRules); } catch (e) {}
    });
  }
  document.querySelectorAll('style').forEach(function (style) {
    try {
      if (!style.sheet) throw 0;
      style.textContent = rewrite(style.sheet.cssRules);
      if (!style.sheet || !safe(style.sheet.cssRules) || orvanaQuoteSheets.endsItsElement(style.textContent))
        throw 0;
      // Into the frame, in the order they came, as HTML sheets: where a
      // sheet stood in the mail decides nothing of what it selects, and
      // there no parser state decides how its text is read (an SVG sheet
      // would be written with its text escaped and read back as other CSS).
      var sheet = style;
      if (style.namespaceURI !== 'http://www.w3.org/1999/xhtml') {
        sheet = document.createElement('style');
        sheet.textContent = style.textContent;
        style.remove();
      }
      frame.insertBefore(sheet, rootBox);
    } catch (e) {
      style.remove();
    }
  });
  // The body's link colours, as its link, vlink and alink give them: below
  // every rule of the mail (their selector names no id), above the browser's.
  var box = '[id="' + bodyBox.id + '"] ', linkRules = [];
  [[':link'], [':visited'], [':link:active', ':visited:active']].forEach(function (states, i) {
    var v = colour(links[i] || '');
    if (v && /^[#\w\s(),.%]+$/.test(v))
      linkRules.push(states.map(function (s) { return box + s; }).join(', ') + ' { color: ' + v + '; }');
  });
  if (linkRules.length) {
    var linkStyle = document.createElement('style');
    linkStyle.textContent = linkRules.join('\n');
    frame.insertBefore(linkStyle, rootBox);
  }
  // The quote as the saved text will be read (ReadAlike.js); the head keeps
  // nothing that shows nothing or that a reader with scripts reads as text.
  var told = {};
  orvanaReadAlike(bodyBox, told, carriageReturns);
  if (document.head) {
    document.head.querySelectorAll('template, noscript').forEach(function (e) {
      if (e.localName === 'template') told.hidden = true;
      e.remove();
    });
  }
  // The body takes the focus it could not take while the mail's own style
  // hid it (the focus keeps a caret already in it; the document's active
  // element names the body even when nothing has the focus).
  if (body.isContentEditable) body.focus();
  return Object.keys(told);
}
